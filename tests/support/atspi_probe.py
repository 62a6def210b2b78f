#!/usr/bin/python3
"""Asks the accessibility bus (AT-SPI) about one running program, as a screen reader would.

Run with Debian's python (pyatspi), with DBUS_SESSION_BUS_ADDRESS naming the session bus whose accessibility bus
the program registered on. Prints JSON on standard output; exits 2 when the program is not (yet) on the bus and 3
when no control matches.

    atspi_probe.py PID find [--role ROLE] [--name NAME]   every matching object (also hidden ones)
    atspi_probe.py PID press --role ROLE --name NAME [--action Press]
                                                          runs the action of the first showing match
    atspi_probe.py PID nameless                           showing interactive controls without a name
    atspi_probe.py PID focused                            the innermost object with the keyboard focus, or null
    atspi_probe.py PID tree                               the whole tree, for reading

An object is {"role", "name", "description", "states", "rect": [x, y, w, h] on the screen, "actions", "path"}.
Roles and states are AT-SPI's own names: "push button", "check box", "list item"; "showing", "selected", "checked".
"""

import argparse
import json
import sys

import pyatspi

# What a user can operate: these need a name for a screen reader to say what they are.
INTERACTIVE_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "list item", "menu item",
    "check menu item", "radio menu item", "page tab", "slider", "spin button", "entry", "password text", "link",
    "push button menu", "tree item", "dial", "scroll bar", "table cell",
}


def program(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def describe(obj, path):
    states = sorted(pyatspi.stateToString(s) for s in obj.getState().getStates())
    rect = [0, 0, 0, 0]
    try:
        extents = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        rect = [extents.x, extents.y, extents.width, extents.height]
    except NotImplementedError:
        pass
    actions = []
    try:
        action = obj.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    return {
        "role": obj.getRoleName(),
        "name": obj.name or "",
        "description": obj.description or "",
        "states": states,
        "rect": rect,
        "actions": actions,
        "path": path,
    }


def walk(obj, path=()):
    """Every object under obj, depth first, with its path of child indices."""
    yield obj, list(path)
    for index in range(obj.childCount):
        child = obj.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, path + (index,))


def matches(obj, role, name):
    return (role is None or obj.getRoleName() == role) and (name is None or obj.name == name)


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid", type=int)
    parser.add_argument("command", choices=["find", "press", "nameless", "focused", "tree"])
    parser.add_argument("--role")
    parser.add_argument("--name")
    parser.add_argument("--action", default="Press")
    args = parser.parse_args()

    app = program(args.pid)
    if app is None:
        print(json.dumps({"error": "the program is not on the accessibility bus"}))
        return 2

    if args.command == "find":
        found = [describe(o, p) for o, p in walk(app) if matches(o, args.role, args.name)]
        print(json.dumps(found))
        return 0 if found else 3

    if args.command == "press":
        # A control can sit inside a wrapper of the same name and role; the one that offers the action is pressed.
        without_action = None
        for obj, path in walk(app):
            if not matches(obj, args.role, args.name) or not showing(obj):
                continue
            action = obj.queryAction()
            for i in range(action.nActions):
                if action.getName(i) == args.action:
                    pressed = describe(obj, path)
                    action.doAction(i)
                    # Describe it first: a pressed control may go away at once (replaced by a progress row).
                    print(json.dumps(pressed))
                    return 0
            without_action = without_action or describe(obj, path)
        if without_action:
            print(json.dumps({"error": "no action " + args.action, "control": without_action}))
        else:
            print(json.dumps({"error": "no showing control matches"}))
        return 3

    if args.command == "nameless":
        nameless = []
        for obj, path in walk(app):
            state = obj.getState()
            interactive = obj.getRoleName() in INTERACTIVE_ROLES or state.contains(pyatspi.STATE_FOCUSABLE)
            if interactive and showing(obj) and not (obj.name or "").strip():
                nameless.append(describe(obj, path))
        print(json.dumps(nameless))
        return 0

    if args.command == "focused":
        # The innermost one: a list has the focus while one of its rows is the focused one.
        focused = None
        for obj, path in walk(app):
            if obj.getState().contains(pyatspi.STATE_FOCUSED):
                focused = describe(obj, path)
        print(json.dumps(focused))
        return 0

    def tree(obj, path):
        node = describe(obj, path)
        node["children"] = [tree(obj.getChildAtIndex(i), path + [i]) for i in range(obj.childCount)
                            if obj.getChildAtIndex(i) is not None]
        return node

    print(json.dumps(tree(app, []), indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
