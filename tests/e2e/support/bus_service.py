"""Serving one object under one well-known name on the session bus, for the fake services of
the end-to-end tests. Prints "ready" on stdout once the name is owned; exits if it is lost."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def serve(name, path, info, on_call, on_property=None):
    def on_bus(connection, _name):
        connection.register_object(path, info, on_call, on_property, None)

    def on_name(_connection, _name):
        print("ready", flush=True)

    def on_lost(_connection, _name):
        sys.exit(1)

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE,
                     on_bus, on_name, on_lost)
    GLib.MainLoop().run()
