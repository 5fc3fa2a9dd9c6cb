#!/usr/bin/python3
'''A desktop's tray as a test stands it up on its own session bus: a status-notifier watcher with
its host in the same process, as some panels have it. The host never says it registered
(StatusNotifierHostRegistered), it answers IsStatusNotifierHostRegistered true from the start.

Each item that registers is read as a host reads it and drawn: by its IconName, looked up in the
item's IconThemePath and then the desktop's icon folders, each folder searched only through its
hicolor theme's index.theme; or, unless --by-name, from its IconPixmap when no name is found. Its
menu is read (labels and shortcuts). What the host saw goes to the log, one line each:
  registered <entry>
  drawn <entry> by name <file>  |  drawn <entry> from pixmap <w>x<h>  |  not drawn <entry>
  menu <entry> <label>[ <shortcut, e.g. Control+q>]
The test drives it through /TestHost, interface org.velmora.TestHost:
  Click(s label) -> b    sends the dbusmenu "clicked" event of the first item's entry so labelled
  Questions() -> i       how many times IsStatusNotifierHostRegistered was asked

Usage: tray_host.py --log FILE [--late SECONDS] [--drop N] [--by-name] [--replace]
  --late: every answer to IsStatusNotifierHostRegistered comes that late (a busy panel)
  --drop: the first N questions get no answer at all
  --replace: takes the watcher's name over from the one that has it
'''

import argparse
import configparser
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = 'org.kde.StatusNotifierWatcher'
ITEM = 'org.kde.StatusNotifierItem'
MENU = 'com.canonical.dbusmenu'
CONTROL = 'org.velmora.TestHost'

WATCHER_XML = '''<node>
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
<method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
<method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
</interface>
<interface name="org.freedesktop.DBus.Introspectable">
<method name="Introspect"><arg type="s" direction="out"/></method>
</interface>
</node>'''


def log(line):
    with open(ARGS.log, 'a', encoding='utf-8') as f:
        f.write(line + '\n')


def theme_index_dirs(root):
    '''The hicolor folders the index.theme under root lists; None without an index.'''
    index = os.path.join(root, 'hicolor', 'index.theme')
    if not os.path.isfile(index):
        return None
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.read(index, encoding='utf-8')
    return [d for d in parser.get('Icon Theme', 'Directories', fallback='').split(',') if d]


def find_icon(name, theme_path):
    home = os.environ.get('XDG_DATA_HOME') or os.path.expanduser('~/.local/share')
    dirs = [home] + (os.environ.get('XDG_DATA_DIRS') or '/usr/local/share:/usr/share').split(':')
    roots = ([theme_path] if theme_path else []) + [os.path.join(d, 'icons') for d in dirs if d]
    for root in roots:
        for folder in theme_index_dirs(root) or []:
            for ext in ('png', 'svg'):
                path = os.path.join(root, 'hicolor', folder, name + '.' + ext)
                if os.path.isfile(path):
                    return path
    return None


def shortcut_text(value):
    return ','.join('+'.join(str(k) for k in chord) for chord in value)


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, '/StatusNotifierWatcher')
        self.bus = bus
        self.items = []  # entries, "service/path"
        self.questions = 0
        bus.add_signal_receiver(self.owner_changed, 'NameOwnerChanged', 'org.freedesktop.DBus')

    # The host's own answer, on time or late, or none.
    def answer(self, value, reply):
        self.questions += 1
        if self.questions <= ARGS.drop:
            return
        if ARGS.late > 0:
            GLib.timeout_add(int(ARGS.late * 1000), lambda: reply(value) and False)
        else:
            reply(value)

    def props(self):
        return {'RegisteredStatusNotifierItems': dbus.Array(self.items, signature='s'),
                'IsStatusNotifierHostRegistered': dbus.Boolean(True),
                'ProtocolVersion': dbus.Int32(0)}

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v',
                         async_callbacks=('reply', 'error'))
    def Get(self, interface, name, reply, error):
        props = self.props()
        if interface != WATCHER or name not in props:
            error(dbus.exceptions.DBusException('no such property ' + name,
                                                name='org.freedesktop.DBus.Error.UnknownProperty'))
        elif name == 'IsStatusNotifierHostRegistered':
            self.answer(props[name], reply)
        else:
            reply(props[name])

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}',
                         async_callbacks=('reply', 'error'))
    def GetAll(self, interface, reply, error):
        self.answer(self.props() if interface == WATCHER else {}, reply)

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature='s')
    def Introspect(self):
        return WATCHER_XML

    @dbus.service.method(WATCHER, in_signature='s', sender_keyword='sender')
    def RegisterStatusNotifierItem(self, service, sender):
        # A bus name (the item at the usual path) or an object path of the caller's.
        entry = sender + service if service.startswith('/') else service + '/StatusNotifierItem'
        if entry not in self.items:
            self.items.append(entry)
        log('registered ' + entry)
        self.StatusNotifierItemRegistered(entry)
        GLib.idle_add(lambda: self.draw(entry) and False)

    @dbus.service.method(WATCHER, in_signature='s')
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature='s')
    def StatusNotifierItemRegistered(self, entry):
        pass

    @dbus.service.signal(WATCHER, signature='s')
    def StatusNotifierItemUnregistered(self, entry):
        pass

    def owner_changed(self, name, old, new):
        if new:
            return
        for entry in [e for e in self.items if e.split('/', 1)[0] == name]:
            self.items.remove(entry)
            log('gone ' + entry)
            self.StatusNotifierItemUnregistered(entry)

    def proxy(self, entry):
        service, path = entry.split('/', 1)
        return service, self.bus.get_object(service, '/' + path, introspect=False)

    def draw(self, entry):
        try:
            service, item = self.proxy(entry)
            props = item.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE, timeout=5)
            found = find_icon(str(props.get('IconName', '')), str(props.get('IconThemePath', '')))
            pixmaps = props.get('IconPixmap', [])
            if found:
                log('drawn %s by name %s' % (entry, found))
            elif pixmaps and not ARGS.by_name:
                log('drawn %s from pixmap %dx%d' % (entry, pixmaps[0][0], pixmaps[0][1]))
            else:
                log('not drawn %s (name %s, theme path %s)'
                    % (entry, props.get('IconName', ''), props.get('IconThemePath', '')))
            menu = self.bus.get_object(service, str(props['Menu']), introspect=False)
            _, (_, _, children) = menu.GetLayout(0, -1, dbus.Array([], signature='s'),
                                                 dbus_interface=MENU, timeout=5)
            for _, entry_props, _ in children:
                if entry_props.get('type') == 'separator':
                    continue
                line = 'menu %s %s' % (entry, entry_props.get('label', ''))
                if 'shortcut' in entry_props:
                    line += ' ' + shortcut_text(entry_props['shortcut'])
                log(line)
        except dbus.exceptions.DBusException as e:
            log('not drawn %s (%s)' % (entry, e.get_dbus_message()))


class Control(dbus.service.Object):
    def __init__(self, bus, watcher):
        super().__init__(bus, '/TestHost')
        self.watcher = watcher

    @dbus.service.method(CONTROL, in_signature='s', out_signature='b')
    def Click(self, label):
        if not self.watcher.items:
            return False
        service, item = self.watcher.proxy(self.watcher.items[0])
        path = item.Get(ITEM, 'Menu', dbus_interface=dbus.PROPERTIES_IFACE, timeout=5)
        menu = self.watcher.bus.get_object(service, str(path), introspect=False)
        menu.AboutToShow(0, dbus_interface=MENU, timeout=5)
        _, (_, _, children) = menu.GetLayout(0, -1, dbus.Array([], signature='s'), dbus_interface=MENU, timeout=5)
        for entry_id, props, _ in children:
            if props.get('label') == label:
                if not props.get('enabled', True):
                    return False
                menu.Event(entry_id, 'clicked', dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                           dbus_interface=MENU, timeout=5)
                log('clicked ' + label)
                return True
        return False

    @dbus.service.method(CONTROL, out_signature='i')
    def Questions(self):
        return self.watcher.questions


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    flags = dbus.bus.NAME_FLAG_ALLOW_REPLACEMENT | dbus.bus.NAME_FLAG_DO_NOT_QUEUE
    if ARGS.replace:
        flags |= dbus.bus.NAME_FLAG_REPLACE_EXISTING
    watcher = Watcher(bus)
    Control(bus, watcher)
    if bus.request_name(WATCHER, flags) not in (dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER,
                                                dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
        sys.exit('tray_host: the watcher\'s name is taken')
    loop = GLib.MainLoop()
    # Another watcher that takes the name over ends this one, as a panel replaced would.
    bus.add_signal_receiver(lambda name: loop.quit(), 'NameLost', 'org.freedesktop.DBus')
    loop.run()


if __name__ == '__main__':
    parser = argparse.ArgumentParser()
    parser.add_argument('--log', required=True)
    parser.add_argument('--late', type=float, default=0)
    parser.add_argument('--drop', type=int, default=0)
    parser.add_argument('--by-name', action='store_true')
    parser.add_argument('--replace', action='store_true')
    ARGS = parser.parse_args()
    main()
