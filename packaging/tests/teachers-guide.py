#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The teachers' guide in Belarusian reads as the programs are: its table of
answers, and that of the answer sheet made from it to print, give each item's
sentence, rule and correction set as the test's window descriptions hold
them, with the line «Па наборах» that lists each set's items; and the guide
names every box text a start of the exercise program can begin with.

  teachers-guide.py SOURCE_DIR ANSWER_SHEET
"""
import html.parser
import re
import sys
import xml.etree.ElementTree as ElementTree

source, sheet = sys.argv[1:3]
failures = []


def normal(text):
    return re.sub(r"\s+", " ", text).strip()


class Tables(html.parser.HTMLParser):
    """The rows of the guide's tables, each a list of its cells' texts."""

    def __init__(self):
        super().__init__()
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(normal(self.cell))
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def memo_texts(ui):
    """Each memo's lines of a window description, joined, by the memo's name."""
    texts = {}
    for widget in ElementTree.parse(ui).iter("widget"):
        if widget.get("class") != "vcl::TMemo":
            continue
        lines = [s.text or "" for s in widget.iter("string")]
        texts[widget.get("name")] = lines
    return texts


sentences = memo_texts(f"{source}/punctuation-test/form1.ui")
rules = memo_texts(f"{source}/punctuation-test/results.ui")
if not sentences or not rules:
    failures.append("the window descriptions hold no memos of the kind looked for")
items_of_set = {}
for item in range(1, 11):
    rule_lines = rules.get(f"Memo{item + 10}", [])
    items_of_set.setdefault(rule_lines[-1][-1] if rule_lines else "?", []).append(str(item))


def by_sets():
    """The line «Па наборах» as the program's data make it."""
    parts = []
    for digit in sorted(items_of_set):
        items = items_of_set[digit]
        listed = f"сказы {', '.join(items[:-1])} і {items[-1]}" if len(items) > 1 else f"сказ {items[0]}"
        parts.append(f"набор {digit} — {listed}")
    return "Па наборах: " + ", ".join(parts) + "."


def check_answers(name, page):
    """The table of answers and the line «Па наборах» of the page, against the
    program's data."""
    tables = Tables()
    tables.feed(page)
    answers = {row[0]: row for row in tables.rows if len(row) == 4 and row[0].isdigit()}
    for item in range(1, 11):
        row = answers.get(str(item))
        if row is None:
            failures.append(f"{name}: item {item} is not in the table of answers")
            continue
        sentence = normal("".join(sentences.get(f"Memo{item}", [])))
        rule_lines = rules.get(f"Memo{item + 10}", [])
        rule = normal("".join(rule_lines[:-1]))
        set_digit = rule_lines[-1][-1] if rule_lines else "?"
        if row[1] != sentence:
            failures.append(f"{name}: item {item}: the sentence reads {row[1]!r}, the test shows {sentence!r}")
        if row[2] != rule:
            failures.append(f"{name}: item {item}: the rule reads {row[2]!r}, the test shows {rule!r}")
        if row[3] != f"№ {set_digit}":
            failures.append(f"{name}: item {item}: the set reads {row[3]!r}, the test names set {set_digit}")
    if len(answers) != 10:
        failures.append(f"{name}: the table of answers has {len(answers)} items, not 10")
    text = normal(re.sub(r"<[^>]*>", "", page))
    if by_sets() not in text:
        failures.append(f"{name}: no line «{by_sets()}»")
    return len(answers)


with open(f"{source}/docs/be/teachers.html", encoding="utf-8") as f:
    guide = f.read()
with open(sheet, encoding="utf-8") as f:
    items = check_answers("the guide", guide) + check_answers("the answer sheet", f.read())

# Every first sentence of a box of a failed start, as the hand-off writes it.
with open(f"{source}/handoff/exerciseprogram.cpp", encoding="utf-8") as f:
    code = f.read()
firsts = set(re.findall(r'(Набор не адкрыўся: [^"]*?\.) ', code))
firsts |= {"Набор не адкрыўся: " + rest for rest in re.findall(r'notOpened \+ u"([^"]*?\.) ', code)}
guide_text = normal(re.sub(r"<[^>]*>", "", guide))
for first in sorted(firsts):
    if first not in guide_text:
        failures.append(f"the guide does not explain the box «{first}»")
if len(firsts) < 5:
    failures.append(f"only {len(firsts)} first sentences of boxes found in the hand-off's code")

for failure in failures:
    print(f"FAIL: {failure}")
if failures:
    sys.exit(1)
print(f"teachers' guide: ok ({items} items in the guide and the answer sheet, {len(firsts)} boxes)")
