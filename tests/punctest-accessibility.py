#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""punctest as a screen reader sees it, read through the AT-SPI bus.

    tests/punctest-accessibility.py PUNCTEST

Needs DISPLAY and a D-Bus session bus (run it through tests/with-x.sh and
dbus-run-session). Checks that each "Правільна" box is named with its item's
number and describes its sentence,
that the memos are named "Сказ N" and "Правіла N", and that pressing
"Праверыць!" tells assistive technology that the results panel appeared.
"""
import sys
import time

from atspi_client import Atspi, check, failures, find_application, pump, start, stop, walk

SENTENCES = [
    "За ўсю сваю гісторыю чалавецтва не раз сутыкалася з катастрофамі, нечаканымі, згубнымі з'явамі.",
    "26 красавіка 1986 года ў 1 гадзіну 23 хвіліны 58 секунд распачалася серыя выбухаў, разбурыўшы рэактар і "
    "будынак 4-га энергаблока Чарнобыльскай АЭС.",
    "Чарнобыльская аварыя - самая буйная  тэхнагенная катастрофа ХХ ст. -  падзяліла гісторыю чалавецтва на "
    "\"дачарнобыльскую\" і \"паслячарнобыльскую\" эпохі.",
    "На свабоду вырваліся цэзій, стронцый, плутоній - страшныя радыеактыўныя яды.",
    "Пераносімыя ветрам і дажджамі, яны пакрылі смяртэльным дываном тэрыторыю больш за 100 000 км.",
    "Аказваецца, радыенукліды ад станцыі пашырыліся далёка за межы Беларусі і Украіны.",
    "На цэлыя народы паставіў ты крыж, зненавідны наш \"мірны атам\"...",
    "Выгнаныя бядою са сваіх родных мясцін, людзі праз гады і адлегласці не знаходзяць душэўнай раўнавагі.",
    "Два дзесяцігоддзі мы збіраем пасеяны ў красавіку 1986-га ўраджай.",
    "Катастрофы, створаныя рукамі людзей, могуць быць у тысячы разоў страшнейшымі за прыродныя катаклізмы.",
]
RESULTS_PANEL = "Праверка выканання заданняў"

def main():
    process = start(sys.argv[1])
    try:
        app = find_application(process.pid)
        if app is None:
            print("FAIL: punctest did not appear on the accessibility bus")
            return 1
        nodes = list(walk(app))
        boxes = [n for n in nodes if n.get_role() == Atspi.Role.CHECK_BOX]
        check([b.get_name() for b in boxes] == [f"Сказ {n}, Правільна" for n in range(1, 11)],
              f"check box names: {[b.get_name() for b in boxes]}")
        check([b.get_description() for b in boxes] == SENTENCES,
              f"check box descriptions: {[b.get_description() for b in boxes]}")
        names = {n.get_name() for n in nodes}
        for number in range(1, 11):
            check(f"Сказ {number}" in names, f"no memo named Сказ {number}")
            check(f"Правіла {number}" in names, f"no memo named Правіла {number}")

        shown = []

        def on_showing(event):
            if event.detail1 == 1 and event.source is not None:
                shown.append(event.source.get_name())

        listener = Atspi.EventListener.new(on_showing)
        listener.register("object:state-changed:showing")
        pump(0.5)

        button = next((n for n in nodes if n.get_role() == Atspi.Role.PUSH_BUTTON
                       and n.get_name() == "Праверыць!"), None)
        check(button is not None, "no push button Праверыць!")
        if button is not None:
            Atspi.Action.do_action(button, 0)
        deadline = time.monotonic() + 10
        while RESULTS_PANEL not in shown and time.monotonic() < deadline:
            pump(0.1)
        check(RESULTS_PANEL in shown, f"results panel not reported as shown; reported: {shown}")
        panel = next((n for n in walk(app) if n.get_name() == RESULTS_PANEL), None)
        check(panel is not None and panel.get_state_set().contains(Atspi.StateType.SHOWING),
              "results panel not showing after checking")
        listener.deregister("object:state-changed:showing")
    finally:
        stop(process)
    if failures:
        return 1
    print("punctest accessibility: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
