#!/usr/bin/python3
"""A stand-in for the desktop portal's OpenURI on the session bus.

Owns org.freedesktop.portal.Desktop at /org/freedesktop/portal/desktop. OpenFile(parent, fd,
options) reads the whole file through the descriptor it is given (never a path), writes the
bytes to OUTPUT, prints "opened PARENT SIZE" and answers on the request object with RESPONSE
(0 opened, 2 failed).

Usage: desktop_portal.py OUTPUT [RESPONSE]. Prints "ready" once the name is owned; exits 77
when python3-dbus or python3-gi is missing.
"""

import os
import sys

try:
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib
except ImportError as missing:
    print("SKIP: %s" % missing, flush=True)
    sys.exit(77)

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
OPEN_URI = "org.freedesktop.portal.OpenURI"
REQUEST = "org.freedesktop.portal.Request"


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, output, response):
        super().__init__(bus, PATH)
        self.bus = bus
        self.output = output
        self.response = response
        self.requests = []

    @dbus.service.method(OPEN_URI, in_signature="sha{sv}", out_signature="o", sender_keyword="sender")
    def OpenFile(self, parent, fd, options, sender=None):
        descriptor = fd.take()
        data = b""
        while True:
            chunk = os.read(descriptor, 65536)
            if not chunk:
                break
            data += chunk
        os.close(descriptor)
        with open(self.output + ".part", "wb") as out:
            out.write(data)
        os.rename(self.output + ".part", self.output)
        print("opened %s %d" % (parent, len(data)), flush=True)
        token = str(options.get("handle_token", "t%d" % len(self.requests)))
        path = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)
        request = Request(self.bus, path)
        self.requests.append(request)
        GLib.timeout_add(100, self.answer, request)
        return dbus.ObjectPath(path)

    def answer(self, request):
        request.Response(dbus.UInt32(self.response), dbus.Dictionary({}, signature="sv"))
        return False


def main():
    output = sys.argv[1]
    response = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, output, response)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    try:
        GLib.MainLoop().run()
    finally:
        del name, portal


if __name__ == "__main__":
    main()
