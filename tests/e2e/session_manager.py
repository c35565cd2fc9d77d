"""A session manager of our own on the test's D-Bus session: it owns
org.gnome.SessionManager and writes every Inhibit and Uninhibit it is asked
for, one JSON object per line, to the file given as its argument. GTK asks it
to keep the session from going idle while the hall keeps its screen on."""
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="RegisterClient">
      <arg type="s" name="app_id" direction="in"/>
      <arg type="s" name="client_startup_id" direction="in"/>
      <arg type="o" name="client_id" direction="out"/>
    </method>
    <method name="Inhibit">
      <arg type="s" name="app_id" direction="in"/>
      <arg type="u" name="toplevel_xid" direction="in"/>
      <arg type="s" name="reason" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="Uninhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
    <method name="IsInhibited">
      <arg type="u" name="flags" direction="in"/>
      <arg type="b" name="inhibited" direction="out"/>
    </method>
  </interface>
</node>
"""


def main():
    log_path = sys.argv[1]
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    cookies = {}
    next_cookie = [1]

    def write(entry):
        with open(log_path, "a", encoding="utf-8") as fh:
            fh.write(json.dumps(entry) + "\n")

    def call(_conn, sender, _path, _iface, method, params, invocation):
        if method == "RegisterClient":
            invocation.return_value(
                GLib.Variant("(o)", ("/org/gnome/SessionManager/Client%d" % next_cookie[0],)))
        elif method == "Inhibit":
            app_id, _xid, reason, flags = params.unpack()
            cookie = next_cookie[0]
            next_cookie[0] += 1
            cookies[cookie] = flags
            write({"call": "Inhibit", "app_id": app_id, "reason": reason, "flags": flags,
                   "cookie": cookie, "sender": sender})
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
        elif method == "Uninhibit":
            (cookie,) = params.unpack()
            cookies.pop(cookie, None)
            write({"call": "Uninhibit", "cookie": cookie, "sender": sender})
            invocation.return_value(None)
        else:
            (flags,) = params.unpack()
            held = any(f & flags for f in cookies.values())
            invocation.return_value(GLib.Variant("(b)", (held,)))

    def acquired(conn, _name):
        conn.register_object("/org/gnome/SessionManager", node.interfaces[0], call, None, None)
        print("ready", flush=True)

    loop = GLib.MainLoop()
    Gio.bus_own_name(Gio.BusType.SESSION, "org.gnome.SessionManager",
                     Gio.BusNameOwnerFlags.NONE, None, acquired, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
