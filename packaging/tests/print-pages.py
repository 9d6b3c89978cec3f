#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The pages of the teachers' guide made to print on their own print as a
teacher needs them, rendered to PDF by WeasyPrint: the answer sheet on one A4
page, with room to spare for a browser whose fonts run a little longer, and
the card for each PC twice on one A4 page, a whole card in each half, so that
a cut through the middle gives two.

  print-pages.py FOLDER   (the build's docs/be, holding the pages)
"""
import html
import re
import subprocess
import sys
import tempfile

folder = sys.argv[1]
failures = []
A4 = (595.276, 841.89)  # points


def render(page, work):
    """The page rendered to PDF: its pages' sizes and each page's words with
    their boxes (x0, y0, x1, y1, text), in reading order."""
    pdf = f"{work}/{page}.pdf"
    run = subprocess.run(["weasyprint", f"{folder}/{page}.html", pdf], capture_output=True, text=True)
    if run.returncode != 0 or run.stderr.strip():
        failures.append(f"{page}: weasyprint exited with {run.returncode}: {run.stderr.strip()}")
        return [], []
    info = subprocess.run(["pdfinfo", "-l", "-1", pdf], capture_output=True, text=True, check=True).stdout
    sizes = [(float(w), float(h)) for w, h in re.findall(r"^Page +\d+ size: +([\d.]+) x ([\d.]+) pts", info, re.M)]
    boxes = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True, check=True).stdout
    pages = []
    for content in re.findall(r"<page [^>]*>(.*?)</page>", boxes, re.S):
        words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>',
                           content)
        pages.append([(float(a), float(b), float(c), float(d), html.unescape(t)) for a, b, c, d, t in words])
    return sizes, pages


def one_a4_page(page, sizes):
    if len(sizes) != 1:
        failures.append(f"{page}: prints on {len(sizes)} pages, not one")
        return False
    width, height = sizes[0]
    if abs(width - A4[0]) > 1 or abs(height - A4[1]) > 1:
        failures.append(f"{page}: the page is {width} x {height} points, not A4")
        return False
    return True


with tempfile.TemporaryDirectory() as work:
    sizes, pages = render("answer-sheet", work)
    if one_a4_page("answer-sheet", sizes):
        words = pages[0]
        text = " ".join(w[4] for w in words)
        for needed in ["Па наборах:", "набор 7 — сказ 7."] + [f"№ {n}" for n in range(1, 8)]:
            if needed not in text:
                failures.append(f"answer-sheet: the printed page lacks «{needed}»")
        bottom = max(w[3] for w in words)
        if bottom > 0.85 * A4[1]:
            failures.append(f"answer-sheet: the text ends {bottom:.0f} points down the page, "
                            f"less than 15 % of the page from its foot: a browser may need a second page")

    sizes, pages = render("pc-card", work)
    if one_a4_page("pc-card", sizes):
        middle = A4[1] / 2
        words = pages[0]
        crossing = [w[4] for w in words if w[1] < middle < w[3]]
        if crossing:
            failures.append(f"pc-card: words lie across the cut through the middle: {crossing}")
        # Each half's words, where they stand in it; the cut line may move
        # the second by a point or two.
        halves = [[(x0, y0 - top, t) for x0, y0, _, _, t in words if top <= y0 < top + middle]
                  for top in (0, middle)]
        if "Alt+↓" not in " ".join(t for _, _, t in halves[0]):
            failures.append(f"pc-card: the top half holds no card with «Alt+↓»: {halves[0]}")
        elif len(halves[0]) != len(halves[1]) or any(
                a[2] != b[2] or abs(a[0] - b[0]) > 2 or abs(a[1] - b[1]) > 2 for a, b in zip(*halves)):
            failures.append("pc-card: the two halves of the page differ: "
                            f"{[t for _, _, t in halves[0]]} against {[t for _, _, t in halves[1]]}")

for failure in failures:
    print(f"FAIL: {failure}")
if failures:
    sys.exit(1)
print("pages to print: ok (answer sheet on one A4 page, two cards on one A4 page)")
