#!/usr/bin/python3
"""Holds a bus name on the private session bus of the end-to-end tests, as another program would.

Modes: "foreign" serves nothing under the name (calls get UnknownMethod); "impostor" serves the
object and interface that `quellora --toggle` calls and answers every call, as a program that
pretends to be Quellora would; "silent" serves them but never answers.
Prints "ready" on stdout once the name is owned. Usage: fake_name_owner.py NAME PATH MODE
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio  # noqa: E402

from bus_service import serve  # noqa: E402

XML = """
<node>
  <interface name="org.vmrk.quellora.Toggle">
    <method name="Toggle"><arg name="platform_data" type="a{sv}" direction="in"/></method>
  </interface>
</node>
"""

held = []  # unanswered invocations stay alive here


def main():
    name, path, mode = sys.argv[1:4]
    if mode == "foreign":
        info = Gio.DBusNodeInfo.new_for_xml(
            "<node><interface name='org.example.Other'><method name='Ping'/></interface></node>"
        ).interfaces[0]
    else:
        info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]

    def on_call(connection, sender, path, interface, method, params, invocation):
        if mode == "silent":
            held.append(invocation)
        else:
            invocation.return_value(None)

    serve(name, path, info, on_call)


if __name__ == "__main__":
    main()
