#!/usr/bin/python3
"""What a screen reader reads of one program, through the desktop's AT-SPI service.

    atspi_probe.py tree PID      prints the program's accessible tree, one node a line:
                                 depth, role, name, states, value (current/min/max) and
                                 text, separated by tabs
    atspi_probe.py listen PID    prints, one a line, the events a screen reader hears from
                                 the program (type, role, name, detail, the new value or name), after a
                                 line "ready" once it listens; ends when standard input
                                 closes

Text fields have tab, line feed, carriage return and backslash escaped (\t \n \r \\).

Needs the session's accessibility bus (at-spi-bus-launcher) and the Atspi introspection
data (gir1.2-atspi-2.0 with python3-gi); run with the system's python3.
"""
import sys
import threading
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The interface getters used here are the ones Debian 12's Atspi has in every version.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def find_app(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


STATES = ["showing", "visible", "focused", "focusable", "enabled", "modal", "checked", "editable", "active"]


def esc(text):
    return (text or "").replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def describe(obj, depth):
    states = obj.get_state_set()
    fields = [str(depth), obj.get_role_name(), esc(obj.get_name()),
              ",".join(s for s in STATES if states.contains(getattr(Atspi.StateType, s.upper())))]
    value = obj.get_value_iface()
    fields.append("%g/%g/%g" % (value.get_current_value(), value.get_minimum_value(), value.get_maximum_value())
                  if value is not None else "")
    text = obj.get_text_iface()
    fields.append(esc(text.get_text(0, min(text.get_character_count(), 4000))) if text is not None else "")
    return "\t".join(fields)


def walk(obj, depth=0):
    print(describe(obj, depth))
    if depth > 30:
        return
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1)


def tree(pid):
    app = find_app(pid)
    if app is None:
        print("no application with process id %d" % pid, file=sys.stderr)
        return 1
    walk(app)
    return 0


def listen(pid):
    kinds = [
        "object:property-change:accessible-value",
        "object:property-change:accessible-name",
        "object:state-changed:showing",
        "object:state-changed:focused",
        "window:activate",
    ]

    def on_event(event):
        try:
            source = event.source
            if source.get_process_id() != pid:
                return
            # What the event carries (the new value or name), as it was when it happened.
            data = event.any_data
            if hasattr(data, "get_value"):
                data = data.get_value()
            if isinstance(data, bool) or not isinstance(data, (int, float, str)):
                data = ""
            elif not isinstance(data, str):
                data = "%g" % data
            print("\t".join([event.type, source.get_role_name(), esc(source.get_name()), str(event.detail1),
                             esc(data)]), flush=True)
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(on_event)
    for kind in kinds:
        listener.register(kind)
    loop = GLib.MainLoop()

    def stdin_closed():
        sys.stdin.read()
        GLib.idle_add(loop.quit)

    threading.Thread(target=stdin_closed, daemon=True).start()
    # A call answered by the program after it has learnt of the new listeners.
    app = find_app(pid)
    if app is not None:
        app.get_name()
        app.get_child_count()
    print("ready", flush=True)
    loop.run()
    return 0


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("tree", "listen"):
        print(__doc__, file=sys.stderr)
        return 2
    pid = int(sys.argv[2])
    return tree(pid) if sys.argv[1] == "tree" else listen(pid)


if __name__ == "__main__":
    sys.exit(main())
