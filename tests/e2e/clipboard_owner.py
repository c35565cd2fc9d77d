"""Owns the CLIPBOARD selection with the text read from stdin, says "owned"
once it does, and serves pastes until it is ended (the virtual screen has no
clipboard manager to hand the text to)."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def main():
    text = sys.stdin.read()
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    clipboard.set_text(text, -1)
    print("owned", flush=True)
    Gtk.main()


if __name__ == "__main__":
    main()
