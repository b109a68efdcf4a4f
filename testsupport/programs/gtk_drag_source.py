#!/usr/bin/python3
# gtk_drag_source.py uris|text FILE: a drag source of another toolkit, for drags by hand (the
# pointer driven by xdotool). Shows a 100 x 100 window at the top left of the screen whose area
# offers the bytes of FILE as "text/uri-list", or as text in the forms the toolkit offers text
# (sent in pieces when large, as the toolkit does). Prints "ready" once the window is shown, then
# "ended taken" or "ended failed" (no target took the drop) when a drag from it ends, and exits;
# it exits by itself after 60 seconds.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

kind, path = sys.argv[1], sys.argv[2]
with open(path, "rb") as f:
    data = f.read()

window = Gtk.Window(title="gtk drag source")
window.set_default_size(100, 100)
window.move(0, 0)
area = Gtk.EventBox()
window.add(area)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
targets = Gtk.TargetList.new([])
if kind == "uris":
    targets.add(Gdk.Atom.intern("text/uri-list", False), 0, 0)
else:
    targets.add_text_targets(1)
area.drag_source_set_target_list(targets)


def give(widget, context, selection, info, time):
    if info == 0:
        selection.set(selection.get_target(), 8, data)
    else:
        selection.set_text(data.decode("utf-8", "replace"), -1)


failed = []


def ended(widget, context):
    print("ended failed" if failed else "ended taken", flush=True)
    GLib.idle_add(Gtk.main_quit)


area.connect("drag-data-get", give)
area.connect("drag-failed", lambda widget, context, result: failed.append(result) and False)
area.connect("drag-end", ended)
window.connect("map-event", lambda *args: print("ready", flush=True))
GLib.timeout_add_seconds(60, Gtk.main_quit)
window.show_all()
Gtk.main()
