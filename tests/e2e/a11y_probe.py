# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""What a screen reader finds in the running zq-vudavu, through AT-SPI.

Types a calculation with xdotool while it listens to the program's events,
then reads the accessible tree: the window, the tape "Nauha" with its lines
as list items, the total "Summa" and the entry "Syöttö"; then moves onto
the tape with the arrow keys and reads the selection. Prints what it checked
and exits 1 on the first difference.

With "question OK CANCEL" it asks Alt+F4's question instead and checks the
names of its two buttons, then answers Esc.

Usage: a11y_probe.py [question OK CANCEL]
       (DISPLAY and the session bus of the program set)
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def check(what, got, want):
    if got == want:
        print(f"ok: {what}: {got!r}")
    else:
        print(f"FAIL: {what}: {got!r}, expected {want!r}")
        failures.append(what)


def find_app(seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "zq-vudavu":
                return app
        time.sleep(0.2)
    return None


def find(node, role, name):
    """The first node below node (depth first) of this role and name."""
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRole() == role and child.name == name:
            return child
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def lines_of(tape):
    return [tape.getChildAtIndex(i).name for i in range(tape.childCount)]


def selected_rows(tape):
    return [
        i
        for i in range(tape.childCount)
        if tape.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)
    ]


def keys(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20)


def listen_while(action, kinds, seconds=2.0):
    """Runs action, then gathers events of these kinds for a while: the
    kind, the object it came from and its first detail (a child's index)."""
    heard = []

    def on_event(e):
        heard.append((e.type, e.source, e.detail1))

    pyatspi.Registry.registerEventListener(on_event, *kinds)

    def act():
        action()
        GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() and False)
        return False

    GLib.idle_add(act)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_event, *kinds)
    return heard


def items(heard, kind):
    """The list items the events of this kind came from, once each."""
    out = []
    for k, source, _ in heard:
        if k.startswith(kind) and source.getRole() == pyatspi.ROLE_LIST_ITEM and source not in out:
            out.append(source)
    return out


def buttons_of(node):
    out = []
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_PUSH_BUTTON:
            out.append(child.name)
        out += buttons_of(child)
    return out


def question(app, ok, cancel):
    """Alt+F4's question box: its buttons in the desktop's language."""
    keys("key", "alt+F4")
    box = None
    deadline = time.monotonic() + 10
    while box is None and time.monotonic() < deadline:
        time.sleep(0.2)
        box = find(app, pyatspi.ROLE_ALERT, "ZQ Vudavu")
    check("Alt+F4 shows the question box", box is not None, True)
    if box is None:
        return 1
    check("its buttons", buttons_of(box), [ok, cancel])
    keys("key", "Escape")
    return 1 if failures else 0


def main():
    app = find_app(15)
    if app is None:
        print("FAIL: no application zq-vudavu on the accessibility bus")
        return 1
    if len(sys.argv) == 4 and sys.argv[1] == "question":
        return question(app, sys.argv[2], sys.argv[3])
    window = find(app, pyatspi.ROLE_FRAME, "ZQ-Vudavu")
    check("the window is a frame named ZQ-Vudavu", window is not None, True)
    if window is None:
        return 1
    tape = find(window, pyatspi.ROLE_LIST, "Nauha")
    total = find(window, pyatspi.ROLE_TEXT, "Summa")
    entry = find(window, pyatspi.ROLE_TEXT, "Syöttö")
    check("a list named Nauha", tape is not None, True)
    check("a text named Summa", total is not None, True)
    check("a text named Syöttö", entry is not None, True)
    if None in (tape, total, entry):
        return 1
    check("the entry has the focus", entry.getState().contains(pyatspi.STATE_FOCUSED), True)

    before = tape.childCount
    heard = listen_while(
        lambda: keys("type", "--delay", "40", "5+3=7"),
        ["object:children-changed:add", "object:property-change:accessible-name"],
    )
    # Each line is told as it gets its text, and each new row as it comes.
    check("the lines told as they were written",
          [item.name for item in items(heard, "object:property-change:accessible-name")],
          ["           5", "+          3", "=          8", " "])
    # (Qt 6.4 gives the list's new number of rows as the new row's index.)
    check("a new row told for each line written",
          len([kind for kind, source, _ in heard if kind.startswith("object:children-changed:add")
               and source.getRole() == pyatspi.ROLE_LIST]), 3)
    check("the tape grew by the rows told", tape.childCount, before + 3)

    lines = lines_of(tape)
    check("the last tape lines", lines[-4:], ["           5", "+          3", "=          8", " "])
    check("every tape line is a list item",
          {tape.getChildAtIndex(i).getRole() for i in range(tape.childCount)},
          {pyatspi.ROLE_LIST_ITEM})
    check("the total", text_of(total), "           8")
    check("the entry", text_of(entry), "7")
    check("no line selected", selected_rows(tape), [])

    # Onto the tape: the lowest line in view, then the one above it.
    heard = listen_while(lambda: keys("key", "--delay", "60", "Up", "Up"), ["focus:"], 1.5)
    rows = selected_rows(tape)
    check("one line selected", len(rows), 1)
    if rows:
        item = tape.getChildAtIndex(rows[0])
        check("the selected line", item.name, "=          8")
        check("the selected line has the focus", item.getState().contains(pyatspi.STATE_FOCUSED),
              True)
    focused = [source.name for _, source, _ in heard if source.getRole() == pyatspi.ROLE_LIST_ITEM]
    check("the focus told on the selected line", focused[-1:], ["=          8"])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
