#!/usr/bin/python3
"""A stand-in for the desktop's notification server (org.freedesktop.Notifications) on a
private session bus. It records every Notify call and, told through its test interface,
invokes an action or closes a notification the way a server does when the user clicks.

    notification_server.py [--capabilities body,actions]

Test interface org.orlinda.Test at /org/freedesktop/Notifications:
    Calls() -> s            the Notify calls so far, as JSON
    Invoke(u id, s key)     ActionInvoked, then NotificationClosed (reason 2)
    Dismiss(u id, u reason) NotificationClosed
"""
import argparse
import json

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NOTIFICATIONS = "org.freedesktop.Notifications"
TEST = "org.orlinda.Test"


class Server(dbus.service.Object):
    def __init__(self, bus, capabilities):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.capabilities = capabilities
        self.calls = []
        self.closed = []
        self.last_id = 0

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "orlinda tests", "1", "1.2")

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        if replaces_id:
            number = int(replaces_id)
        else:
            self.last_id += 1
            number = self.last_id
        self.calls.append({
            "id": number,
            "app_name": str(app_name),
            "replaces_id": int(replaces_id),
            "app_icon": str(app_icon),
            "summary": str(summary),
            "body": str(body),
            "actions": [str(a) for a in actions],
            "hints": sorted(str(k) for k in hints.keys()),
            "expire_timeout": int(expire_timeout),
        })
        return dbus.UInt32(number)

    @dbus.service.method(NOTIFICATIONS, in_signature="u", out_signature="")
    def CloseNotification(self, number):
        self.closed.append(int(number))
        self.NotificationClosed(number, dbus.UInt32(3))

    @dbus.service.signal(NOTIFICATIONS, signature="uu")
    def NotificationClosed(self, number, reason):
        pass

    @dbus.service.signal(NOTIFICATIONS, signature="us")
    def ActionInvoked(self, number, key):
        pass

    @dbus.service.method(TEST, in_signature="", out_signature="s")
    def Calls(self):
        return json.dumps({"notify": self.calls, "closed": self.closed})

    @dbus.service.method(TEST, in_signature="us", out_signature="")
    def Invoke(self, number, key):
        self.ActionInvoked(number, key)
        self.NotificationClosed(number, dbus.UInt32(2))

    @dbus.service.method(TEST, in_signature="uu", out_signature="")
    def Dismiss(self, number, reason):
        self.NotificationClosed(number, reason)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--capabilities", default="body,actions")
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus, [c for c in args.capabilities.split(",") if c])
    name = dbus.service.BusName(NOTIFICATIONS, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del server, name


if __name__ == "__main__":
    main()
