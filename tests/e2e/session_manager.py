"""What keeps a desktop session awake, played by the test on its own D-Bus
session: the session manager (org.gnome.SessionManager), or, given
`--portal`, the desktop portal (org.freedesktop.portal.Desktop) of a desktop
without one. It writes every inhibition it is asked for and every
withdrawal, one JSON object per line, to the file given as its argument."""
import json
import sys

from gi.repository import Gio, GLib

SESSION_MANAGER = """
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
  </interface>
</node>
"""

PORTAL = """
<node>
  <interface name="org.freedesktop.portal.Inhibit">
    <method name="Inhibit">
      <arg type="s" name="window" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
</node>
"""

PORTAL_PATH = "/org/freedesktop/portal/desktop"


def main():
    portal = "--portal" in sys.argv[1:]
    log_path = [a for a in sys.argv[1:] if not a.startswith("--")][0]
    node = Gio.DBusNodeInfo.new_for_xml(PORTAL if portal else SESSION_MANAGER)
    next_cookie = [1]

    def write(entry):
        with open(log_path, "a", encoding="utf-8") as fh:
            fh.write(json.dumps(entry) + "\n")

    def session_manager(_conn, sender, _path, _iface, method, params, invocation):
        if method == "RegisterClient":
            invocation.return_value(
                GLib.Variant("(o)", ("/org/gnome/SessionManager/Client%d" % next_cookie[0],)))
        elif method == "Inhibit":
            app_id, _xid, reason, flags = params.unpack()
            cookie = next_cookie[0]
            next_cookie[0] += 1
            write({"call": "Inhibit", "via": "session-manager", "app_id": app_id,
                   "reason": reason, "flags": flags, "cookie": cookie, "sender": sender})
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
        else:
            (cookie,) = params.unpack()
            write({"call": "Uninhibit", "cookie": cookie, "sender": sender})
            invocation.return_value(None)

    def portal_inhibit(conn, sender, _path, _iface, _method, params, invocation):
        _window, flags, options = params.unpack()
        cookie = next_cookie[0]
        next_cookie[0] += 1
        handle = f"{PORTAL_PATH}/request/t{cookie}"

        def close(_c, closer, _p, _i, _m, _params, closing):
            write({"call": "Uninhibit", "cookie": cookie, "sender": closer})
            closing.return_value(None)

        conn.register_object(handle, node.interfaces[1], close, None, None)
        write({"call": "Inhibit", "via": "portal", "reason": options.get("reason", ""),
               "flags": flags, "cookie": cookie, "sender": sender})
        invocation.return_value(GLib.Variant("(o)", (handle,)))

    def acquired(conn, _name):
        if portal:
            conn.register_object(PORTAL_PATH, node.interfaces[0], portal_inhibit, None, None)
        else:
            conn.register_object("/org/gnome/SessionManager", node.interfaces[0],
                                 session_manager, None, None)
        print("ready", flush=True)

    loop = GLib.MainLoop()
    name = "org.freedesktop.portal.Desktop" if portal else "org.gnome.SessionManager"
    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, None, acquired,
                     lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
