#!/usr/bin/python3
"""Selects a page tab of a program's window as a user does, through the
accessibility bus (tests/support/atspi.py): where the tab strip is wider
than its window and the tab stands beyond its visible part, the strip's
scroll buttons are clicked until it shows; then the tab is clicked, and the
command waits until it is the selected one. Prints the tab's place on the
screen, "x y width height", and that of the strip.

  pagetab.py [--timeout S] APP WINDOW CAPTION

WINDOW is a pattern the name of the window (a dialog) that holds the tabs
matches.
"""
import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "support"))
import atspi  # noqa: E402
from gi.repository import Atspi, GLib  # noqa: E402


def box(node):
    e = node.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    return e.x, e.y, e.width, e.height


def selected(node):
    s = atspi.states(node)
    return s is not None and s.contains(Atspi.StateType.SELECTED)


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def inside(app, window, wanted_role, pattern):
    """The showing controls of role and name in the first showing window of
    the program whose name matches."""
    rx = re.compile(pattern)
    for a in atspi.applications(app):
        for top, _ in atspi.walk(a):
            if atspi.role(top) in ("dialog", "frame") and re.search(window, top.get_name() or ""):
                for node, _ in atspi.walk(top):
                    if atspi.role(node) == wanted_role and any(rx.search(t)
                                                               for t in atspi.words(node)):
                        yield node
                return


def step(app, window, caption):
    """One move towards the tab: True once it is selected; None when it is not
    there to see (yet)."""
    tab = atspi.first(inside(app, window, "page tab", "^%s$" % re.escape(caption)))
    strip = atspi.first(inside(app, window, "page tab list", ""))
    if tab is None or strip is None:
        return None
    # The strip goes by the name of the tab selected.
    if selected(tab) or strip.get_name() == caption:
        return True
    x, y, width, height = box(tab)
    sx, sy, swidth, sheight = box(strip)
    # The strip's own scroll buttons cover its tabs where they show.
    left, right = sx, sx + swidth
    buttons = {}
    for name in ("Scroll Left", "Scroll Right"):
        button = atspi.first(inside(app, window, "push button", "^%s$" % name))
        if button is not None:
            bx, by, bwidth, bheight = box(button)
            if sy <= by + bheight // 2 <= sy + sheight:
                buttons[name] = (bx + bwidth // 2, by + bheight // 2)
                right = min(right, bx)
    middle = x + width // 2
    if left <= middle < right and width > 0:
        click(middle, y + height // 2)
    elif middle < left and "Scroll Left" in buttons:
        click(*buttons["Scroll Left"])
    elif middle >= right and "Scroll Right" in buttons:
        click(*buttons["Scroll Right"])
    else:
        print("pagetab: tab %r at %d %d %d %d, outside the strip at %d %d %d %d, which has no "
              "scroll button to bring it" % ((caption, x, y, width, height, sx, sy, swidth,
                                                sheight)), file=sys.stderr)
        sys.exit(1)
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("app")
    parser.add_argument("window")
    parser.add_argument("caption")
    args = parser.parse_args()
    until = time.monotonic() + args.timeout
    while time.monotonic() < until:
        try:
            done = step(args.app, args.window, args.caption)
        except GLib.Error:
            done = None
        if done:
            tab = atspi.first(inside(args.app, args.window, "page tab",
                                     "^%s$" % re.escape(args.caption)))
            strip = atspi.first(inside(args.app, args.window, "page tab list", ""))
            print("%d %d %d %d %d %d %d %d" % (box(tab) + box(strip)))
            return 0
        time.sleep(0.3)
    print("pagetab: the tab %r was not selected within %g s; it shows:\n%s"
          % (args.caption, args.timeout, atspi.dump(args.app)), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
