#!/usr/bin/python3
"""A notification server for the private session bus of the end-to-end tests.

Owns org.freedesktop.Notifications and appends every Notify call to a file as one JSON line
{app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout}. Prints
"ready" on stdout once the name is owned. Usage: fake_notifications.py LOG_FILE
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from bus_service import serve  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg name="app_name" type="s" direction="in"/>
      <arg name="replaces_id" type="u" direction="in"/>
      <arg name="app_icon" type="s" direction="in"/>
      <arg name="summary" type="s" direction="in"/>
      <arg name="body" type="s" direction="in"/>
      <arg name="actions" type="as" direction="in"/>
      <arg name="hints" type="a{sv}" direction="in"/>
      <arg name="expire_timeout" type="i" direction="in"/>
      <arg name="id" type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg name="id" type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg name="name" type="s" direction="out"/>
      <arg name="vendor" type="s" direction="out"/>
      <arg name="version" type="s" direction="out"/>
      <arg name="spec_version" type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def plain(value):
    """Hints may hold any variant; keep what JSON can carry, the rest as text."""
    try:
        json.dumps(value)
        return value
    except TypeError:
        return str(value)


def main():
    log_path = sys.argv[1]
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    counter = [0]

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "tests", "1", "1.2")))
        elif method == "CloseNotification":
            invocation.return_value(None)
        elif method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
            counter[0] += 1
            record = {
                "app_name": app, "replaces_id": replaces, "app_icon": icon,
                "summary": summary, "body": body, "actions": actions,
                "hints": {k: plain(v) for k, v in hints.items()}, "expire_timeout": timeout,
                "sender": sender,
            }
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps(record, ensure_ascii=False) + "\n")
            invocation.return_value(GLib.Variant("(u)", (replaces or counter[0],)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    serve(NAME, PATH, info, on_call)


if __name__ == "__main__":
    main()
