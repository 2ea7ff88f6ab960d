#!/usr/bin/python3
"""A stand-in for a panel's status-notifier watcher with its host, on the session bus.

Owns org.kde.StatusNotifierWatcher at /StatusNotifierWatcher, says a host is registered, and
for every item that registers prints one line each on standard output:

    ready                              the name is owned
    item SERVICE PATH                  an item registered
    tooltip TITLE|TEXT                 the item's tooltip, read from the item
    menu LABEL|LABEL|...               the item's menu (com.canonical.dbusmenu), top level

Exits 77 when python3-dbus or python3-gi is missing.
"""

import sys

try:
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib
except ImportError as missing:
    print("SKIP: %s" % missing, flush=True)
    sys.exit(77)

WATCHER = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
PROPERTIES = "org.freedesktop.DBus.Properties"

# The toolkit reads the watcher's properties through introspection: they must be declared.
INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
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
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.items = []

    def properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[str(name)]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        if service.startswith("/"):
            name, path = sender, service
        else:
            name, path = service, "/StatusNotifierItem"
        self.items.append(name + path)
        print("item %s %s" % (name, path), flush=True)
        self.StatusNotifierItemRegistered(name + path)
        GLib.timeout_add(300, self.read_item, name, path)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER)
    def StatusNotifierHostRegistered(self):
        pass

    def read_item(self, name, path):
        item = self.bus.get_object(name, path, introspect=False)
        properties = dbus.Interface(item, PROPERTIES)

        def failed(error):
            print("error %s" % error, flush=True)

        def got_tooltip(tooltip):
            print("tooltip %s|%s" % (tooltip[2], tooltip[3]), flush=True)

        def got_layout(revision, layout):
            labels = []
            for child in layout[2]:
                entry = child[1]
                if entry.get("type", "standard") != "separator":
                    labels.append(str(entry.get("label", "")))
            print("menu %s" % "|".join(labels), flush=True)

        def got_menu(menu_path):
            menu = dbus.Interface(self.bus.get_object(name, menu_path, introspect=False), "com.canonical.dbusmenu")
            menu.GetLayout(0, -1, dbus.Array([], signature="s"), reply_handler=got_layout, error_handler=failed)

        properties.Get("org.kde.StatusNotifierItem", "ToolTip", reply_handler=got_tooltip, error_handler=failed)
        properties.Get("org.kde.StatusNotifierItem", "Menu", reply_handler=got_menu, error_handler=failed)
        return False


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    watcher.StatusNotifierHostRegistered()
    print("ready", flush=True)
    loop = GLib.MainLoop()
    try:
        loop.run()
    finally:
        del name


if __name__ == "__main__":
    main()
