#!/usr/bin/python3
"""A stand-in for the XDG desktop portal's settings on a private session bus: answers
Read and ReadOne of org.freedesktop.appearance color-scheme and, told through its test
interface (SetColorScheme), changes the value and sends SettingChanged as the portal does.

    desktop_portal.py [--scheme N] [--no-read-one]
"""
import argparse

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SETTINGS = "org.freedesktop.portal.Settings"
TEST = "org.orlinda.Test"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"


class NotFound(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.portal.Error.NotFound"


class Portal(dbus.service.Object):
    def __init__(self, bus, scheme, read_one):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.scheme = scheme
        self.read_one = read_one

    def _value(self, namespace, key):
        if namespace != NAMESPACE or key != KEY:
            raise NotFound("no such setting")
        return dbus.UInt32(self.scheme)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        # The old call wraps the value in a second variant.
        return dbus.UInt32(self._value(namespace, key), variant_level=2)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        if not self.read_one:
            raise dbus.DBusException("no ReadOne here", name="org.freedesktop.DBus.Error.UnknownMethod")
        return self._value(namespace, key)

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method(TEST, in_signature="u", out_signature="")
    def SetColorScheme(self, scheme):
        self.scheme = int(scheme)
        self.SettingChanged(NAMESPACE, KEY, dbus.UInt32(self.scheme))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scheme", type=int, default=0)
    parser.add_argument("--no-read-one", action="store_true")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, args.scheme, not args.no_read_one)
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del portal, name


if __name__ == "__main__":
    main()
