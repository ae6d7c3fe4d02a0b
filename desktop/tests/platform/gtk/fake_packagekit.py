#!/usr/bin/python3
"""A recording stand-in for PackageKit on the (private) system bus of the tests.

Owns org.freedesktop.PackageKit; CreateTransaction hands out transaction objects whose
InstallFiles appends {flags, files, sizes} to LOG_FILE as one JSON line and then finishes as
MODE says: "success" (Finished exit 1), "refuse" (ErrorCode not-authorized, Finished exit 2)
or "silent" (never finishes on its own). Cancel appends {"cancelled": true} and finishes the
transaction as cancelled. With ROOT, a success first unpacks each package into ROOT with
dpkg-deb, as the real installer would into /. Prints "ready" once the name is owned.
Usage: fake_packagekit.py LOG_FILE MODE [ROOT]
"""
import json
import os
import subprocess
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.PackageKit"
XML = """
<node>
  <interface name="org.freedesktop.PackageKit">
    <method name="CreateTransaction"><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.PackageKit.Transaction">
    <method name="InstallFiles">
      <arg name="transaction_flags" type="t" direction="in"/>
      <arg name="full_paths" type="as" direction="in"/>
    </method>
    <method name="Cancel"/>
    <signal name="ErrorCode"><arg type="u"/><arg type="s"/></signal>
    <signal name="Finished"><arg type="u"/><arg type="u"/></signal>
    <signal name="Destroy"/>
  </interface>
</node>
"""
EXIT_SUCCESS, EXIT_FAILED, EXIT_CANCELLED = 1, 2, 3
ERROR_NOT_AUTHORIZED = 4
ERROR_TRANSACTION_CANCELLED = 48
ERROR_UNKNOWN = 0


def main():
    log_path, mode = sys.argv[1], sys.argv[2]
    root = sys.argv[3] if len(sys.argv) > 3 else None
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    daemon, transaction = node.interfaces
    counter = [0]

    def emit(connection, path, name, signature=None, values=None):
        params = GLib.Variant(signature, values) if signature else None
        connection.emit_signal(None, path, transaction.name, name, params)

    def record(entry):
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def on_transaction(connection, _sender, path, _iface, method, params, invocation):
        if method == "Cancel":
            record({"cancelled": True})
            invocation.return_value(None)
            emit(connection, path, "ErrorCode", "(us)", (ERROR_TRANSACTION_CANCELLED, "cancelled"))
            emit(connection, path, "Finished", "(uu)", (EXIT_CANCELLED, 10))
            return
        if method != "InstallFiles":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)
            return
        flags, files = params.unpack()
        sizes = [os.path.getsize(f) if os.path.exists(f) else -1 for f in files]
        record({"flags": flags, "files": files, "sizes": sizes})
        invocation.return_value(None)
        if mode == "success" and root:
            try:
                for f in files:
                    subprocess.run(["dpkg-deb", "-x", f, root], check=True)
            except (OSError, subprocess.CalledProcessError) as error:
                emit(connection, path, "ErrorCode", "(us)", (ERROR_UNKNOWN, str(error)))
                emit(connection, path, "Finished", "(uu)", (EXIT_FAILED, 10))
                return
        if mode == "success":
            emit(connection, path, "Finished", "(uu)", (EXIT_SUCCESS, 10))
        elif mode == "refuse":
            emit(connection, path, "ErrorCode", "(us)", (ERROR_NOT_AUTHORIZED, "not authorised"))
            emit(connection, path, "Finished", "(uu)", (EXIT_FAILED, 10))

    def on_daemon(connection, _sender, _path, _iface, method, _params, invocation):
        counter[0] += 1
        path = f"/{counter[0]}_tests"
        connection.register_object(path, transaction, on_transaction, None, None)
        invocation.return_value(GLib.Variant("(o)", (path,)))

    def on_bus(connection, _name):
        connection.register_object("/org/freedesktop/PackageKit", daemon, on_daemon, None, None)

    Gio.bus_own_name(Gio.BusType.SYSTEM, NAME, Gio.BusNameOwnerFlags.NONE, on_bus,
                     lambda *_: print("ready", flush=True), lambda *_: sys.exit(1))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
