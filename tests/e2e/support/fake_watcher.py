#!/usr/bin/python3
"""A StatusNotifierWatcher for the private session bus of the end-to-end tests.

Owns org.kde.StatusNotifierWatcher, keeps the items that register (by service name, or by the
caller's unique name when a path is given), drops them when their owner leaves the bus, and
appends each registration to a file as one JSON line {service, sender}. Prints "ready" on
stdout once the name is owned. Usage: fake_watcher.py LOG_FILE
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from bus_service import serve  # noqa: E402

NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def main():
    log_path = sys.argv[1]
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    items = {}  # item text -> name watch id

    def emit(connection, signal, args):
        connection.emit_signal(None, PATH, NAME, signal, args)

    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            bus_name = sender if service.startswith("/") else service
            item = bus_name + service if service.startswith("/") else service
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"service": service, "sender": sender}) + "\n")
            if item not in items:
                def vanished(_connection, _name, item=item):
                    watch = items.pop(item, None)
                    if watch is not None:
                        Gio.bus_unwatch_name(watch)
                    emit(connection, "StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))
                items[item] = Gio.bus_watch_name_on_connection(
                    connection, bus_name, Gio.BusNameWatcherFlags.NONE, None, vanished)
                emit(connection, "StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
            invocation.return_value(None)
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def on_property(connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", list(items))
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    serve(NAME, PATH, info, on_call, on_property)


if __name__ == "__main__":
    main()
