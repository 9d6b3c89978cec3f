#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""setlaunch as a screen reader sees it, read through the AT-SPI bus.

    tests/setlaunch-accessibility.py SETLAUNCH

Needs DISPLAY and a D-Bus session bus (run it through tests/with-x.sh and
dbus-run-session). The correction-set field is named by the label in front of
it (on this bus a field's own name is its text, and a screen reader says the
label it is labelled by), and offers the seven sets.
"""
import sys
import tempfile

from atspi_client import Atspi, check, failures, find_application, start, stop, walk


def main():
    with tempfile.TemporaryDirectory() as folder:
        process = start(sys.argv[1], cwd=folder)
        try:
            app = find_application(process.pid)
            if app is None:
                print("FAIL: setlaunch did not appear on the accessibility bus")
                return 1
            combos = [n for n in walk(app) if n.get_role() == Atspi.Role.COMBO_BOX]
            check(len(combos) == 1, f"{len(combos)} combo boxes")
            if combos:
                combo = combos[0]
                labels = [relation.get_target(i).get_name()
                          for relation in combo.get_relation_set()
                          if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY
                          for i in range(relation.get_n_targets())]
                check(labels == ["Карэкцыйны  набор №"], f"combo box labelled by {labels}")
                items = [n.get_name() for n in walk(combo) if n.get_role() == Atspi.Role.LIST_ITEM]
                check(items == [f"№{n}" for n in range(1, 8)], f"list items {items}")
        finally:
            stop(process)
    if failures:
        return 1
    print("setlaunch accessibility: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
