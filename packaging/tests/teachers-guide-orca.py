#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The teachers' guide in Belarusian quotes the screen reader Orca in Orca's
own Belarusian words: a check box's states and its role, as Orca's and the
accessibility bus's installed translations give them. Not run (77) where
Orca's Belarusian translation is not installed.

  teachers-guide-orca.py GUIDE
"""
import gettext
import re
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    guide = re.sub(r"\s+", " ", re.sub(r"<[^>]*>", "", f.read()))


def translation(domain):
    path = gettext.find(domain, "/usr/share/locale", languages=["be"])
    if path is None:
        print(f"not run: no Belarusian translation of {domain} installed")
        sys.exit(77)
    with open(path, "rb") as f:
        return gettext.GNUTranslations(f)


orca = translation("orca")
roles = translation("at-spi2-core")
words = {
    "a ticked box": orca.pgettext("checkbox", "checked"),
    "an unticked box": orca.pgettext("checkbox", "not checked"),
    "the role of a check box": roles.gettext("check box"),
}
failures = []
for what, word in words.items():
    if word in ("checked", "not checked", "check box"):
        failures.append(f"Orca's Belarusian translation has no word for {what}")
    elif not re.search(rf"«[^«»]*(?<!\w){re.escape(word)}(?!\w)[^«»]*»", guide):
        failures.append(f"the guide does not quote Orca's word for {what}, «{word}»")
for failure in failures:
    print(f"FAIL: {failure}")
if failures:
    sys.exit(1)
print("teachers' guide: Orca quoted in its own words: " + ", ".join(f"«{w}»" for w in words.values()))
