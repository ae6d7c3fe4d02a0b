#!/usr/bin/python3
"""A desktop portal with GlobalShortcuts only, for the private session bus of the end-to-end tests.

Owns org.freedesktop.portal.Desktop and serves org.freedesktop.portal.GlobalShortcuts at
/org/freedesktop/portal/desktop the way the real portal does: CreateSession and BindShortcuts
return a request object and answer later with its Response signal; Activated and Deactivated
carry the session and the shortcut id. Each call is appended to a file as one JSON line
{method, sender, ...}. The test drives it through one more method, TestPress(s id, u repeats),
which announces Activated `repeats` times (a held key), then Deactivated.

Modes: "grant" answers as a desktop that binds the shortcut; "refuse" answers BindShortcuts with
response 2 (the desktop would not bind it); "error" answers CreateSession with a D-Bus error;
"silent" never answers CreateSession. Prints "ready" once the name is owned.
Usage: fake_portal.py LOG_FILE MODE
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from bus_service import serve  # noqa: E402

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.GlobalShortcuts"
XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <method name="TestPress">
      <arg type="s" name="shortcut_id" direction="in"/><arg type="u" name="repeats" direction="in"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

held = []  # invocations that are never answered


def main():
    log_path, mode = sys.argv[1:3]
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    sessions = []

    def record(entry):
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def object_path(kind, sender, token):
        return f"{PATH}/{kind}/{sender[1:].replace('.', '_')}/{token}"

    def respond(connection, sender, request, code, results):
        def send():
            connection.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response",
                                   GLib.Variant("(ua{sv})", (code, results)))
            return False
        GLib.timeout_add(20, send)

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "CreateSession":
            (options,) = params.unpack()
            record({"method": method, "sender": sender, "options": options})
            if mode == "silent":
                held.append(invocation)
                return
            if mode == "error":
                invocation.return_dbus_error("org.freedesktop.portal.Error.Failed",
                                             "no shortcuts for you")
                return
            request = object_path("request", sender, options["handle_token"])
            session = object_path("session", sender, options["session_handle_token"])
            sessions.append(session)
            invocation.return_value(GLib.Variant("(o)", (request,)))
            respond(connection, sender, request, 0,
                    {"session_handle": GLib.Variant("s", session)})
        elif method == "BindShortcuts":
            session, shortcuts, parent, options = params.unpack()
            record({"method": method, "sender": sender, "session": session,
                    "shortcuts": shortcuts, "parent_window": parent, "options": options})
            request = object_path("request", sender, options["handle_token"])
            invocation.return_value(GLib.Variant("(o)", (request,)))
            if mode == "refuse":
                respond(connection, sender, request, 2, {})
            else:
                bound = [(sid, {"description": GLib.Variant("s", props.get("description", "")),
                                "trigger_description": GLib.Variant(
                                    "s", props.get("preferred_trigger", ""))})
                         for sid, props in shortcuts]
                respond(connection, sender, request, 0,
                        {"shortcuts": GLib.Variant("a(sa{sv})", bound)})
        elif method == "TestPress":
            shortcut, repeats = params.unpack()
            invocation.return_value(None)
            for session in sessions:
                for _ in range(max(1, repeats)):
                    connection.emit_signal(None, PATH, IFACE, "Activated",
                                           GLib.Variant("(osta{sv})", (session, shortcut, 0, {})))
                connection.emit_signal(None, PATH, IFACE, "Deactivated",
                                       GLib.Variant("(osta{sv})", (session, shortcut, 0, {})))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def on_property(connection, sender, path, interface, name):
        return GLib.Variant("u", 1) if name == "version" else None

    serve(NAME, PATH, info, on_call, on_property)


if __name__ == "__main__":
    main()
