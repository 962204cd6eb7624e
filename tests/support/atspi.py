#!/usr/bin/python3
"""Finds a program's controls by what they are, as assistive technology does:
through the accessibility bus (AT-SPI) of the session in DBUS_SESSION_BUS_ADDRESS,
by role ("push button", "tool bar", "status bar", "dialog", ...) and by a
pattern that their name, description (a tool tip) or text matches. Every
command waits for the state it asks for, up to --timeout seconds, and fails
(exit code 1, with what the program shows on standard error) when it does not
come.

  atspi.py [--timeout S] wait APP ROLE PATTERN    a showing control; prints
                                                  "x y width height" on the screen
  atspi.py [--timeout S] enabled APP ROLE PATTERN the same, once it is enabled
                                                  (where to click it)
  atspi.py [--timeout S] gone APP ROLE PATTERN    waits until none shows
  atspi.py [--timeout S] text APP ROLE PATTERN    prints the text of the first
                                                  showing control whose own text
                                                  matches
  atspi.py list APP ROLE PATTERN                  every such showing control once one
                                                  shows, one a line: "x y width height
                                                  name"
  atspi.py dump APP                               what shows, one control a line

APP matches the whole name the program registers ("ZUV C" for qel); ROLE
may be "*" for any role. Patterns are Python regular expressions, searched.
Programs built with Qt register on the bus when QT_LINUX_ACCESSIBILITY_ALWAYS_ON
is set.
"""
import argparse
import re
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The interface getters this version of the library has are the ones that
# are marked as going.
warnings.filterwarnings("ignore", category=DeprecationWarning)

def states(node):
    try:
        return node.get_state_set()
    except GLib.Error:
        return None


def showing(node):
    s = states(node)
    return s is not None and s.contains(Atspi.StateType.SHOWING)


def enabled(node):
    s = states(node)
    return s is not None and s.contains(Atspi.StateType.ENABLED)


def text_of(node):
    """The control's own text: its text when it has one, else its name."""
    try:
        iface = node.get_text_iface()
        if iface is not None:
            return iface.get_text(0, iface.get_character_count())
    except GLib.Error:
        pass
    try:
        return node.get_name() or ""
    except GLib.Error:
        return ""


def words(node):
    """What a control goes by: its name, its description (a tool tip) and its
    own text."""
    out = []
    for get in (node.get_name, node.get_description):
        try:
            out.append(get() or "")
        except GLib.Error:
            out.append("")
    out.append(text_of(node))
    return out


def role(node):
    try:
        return node.get_role_name() or ""
    except GLib.Error:
        return ""


def applications(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        try:
            app = desktop.get_child_at_index(i)
            if app is not None and re.fullmatch(name, app.get_name() or ""):
                yield app
        except GLib.Error:
            continue


def walk(node, depth=0):
    """The showing controls below node (windows first), depth first."""
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is None or not showing(child):
            continue
        yield child, depth
        yield from walk(child, depth + 1)


def find(app, wanted_role, pattern, own_text=False):
    rx = re.compile(pattern)
    for a in applications(app):
        for node, _ in walk(a):
            if wanted_role != "*" and role(node) != wanted_role:
                continue
            texts = [text_of(node)] if own_text else words(node)
            if any(rx.search(t) for t in texts):
                yield node


def dump(app):
    lines = []
    for a in applications(app):
        for node, depth in walk(a):
            name, description, text = words(node)
            line = "  " * depth + role(node) + ": " + repr(name)
            if description:
                line += " (" + repr(description) + ")"
            if text and text != name:
                line += " text " + repr(text[:200])
            if not enabled(node):
                line += " [disabled]"
            lines.append(line)
    return "\n".join(lines) if lines else "(no application " + app + " on the bus)"


def extents(node):
    e = node.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    return "%d %d %d %d" % (e.x, e.y, e.width, e.height)


def wait_for(check, timeout):
    until = time.monotonic() + timeout
    while True:
        try:
            result = check()
        except GLib.Error:
            result = None
        if result is not None:
            return result
        if time.monotonic() > until:
            return None
        time.sleep(0.2)


def first(iterable):
    return next(iter(iterable), None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("command",
                        choices=["wait", "enabled", "gone", "text", "list", "dump"])
    parser.add_argument("app")
    parser.add_argument("role", nargs="?", default="*")
    parser.add_argument("pattern", nargs="?", default="")
    args = parser.parse_args()

    if args.command == "dump":
        print(dump(args.app))
        return 0
    if args.command == "list":
        nodes = wait_for(lambda: list(find(args.app, args.role, args.pattern)) or None,
                         args.timeout)
        for node in nodes or []:
            print(extents(node), node.get_name())
        return 0 if nodes else 1
    what = "%s %r" % (args.role, args.pattern)
    if args.command in ("wait", "enabled"):
        need_enabled = args.command == "enabled"
        node = wait_for(
            lambda: first(n for n in find(args.app, args.role, args.pattern)
                          if not need_enabled or enabled(n)),
            args.timeout)
        if node is None:
            state = " enabled" if need_enabled else ""
            print("atspi: no%s %s in %s within %g s; it shows:\n%s"
                  % (state, what, args.app, args.timeout, dump(args.app)), file=sys.stderr)
            return 1
        print(extents(node))
        return 0
    if args.command == "gone":
        if wait_for(lambda: True if first(find(args.app, args.role, args.pattern)) is None
                    else None, args.timeout) is None:
            print("atspi: %s still shows in %s after %g s; it shows:\n%s"
                  % (what, args.app, args.timeout, dump(args.app)), file=sys.stderr)
            return 1
        return 0
    node = wait_for(lambda: first(find(args.app, args.role, args.pattern, own_text=True)),
                    args.timeout)
    if node is None:
        print("atspi: no %s whose text matches in %s within %g s; it shows:\n%s"
              % (what, args.app, args.timeout, dump(args.app)), file=sys.stderr)
        return 1
    print(text_of(node))
    return 0


if __name__ == "__main__":
    sys.exit(main())
