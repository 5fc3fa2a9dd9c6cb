#!/usr/bin/python3
'''Peers that never answer, for the unresponsive-peers benchmark.

  peers.py silent NAME [NAME ...]   owns the bus names and never reads a message again
  peers.py trickle PORT              HTTP server: a reply whose body comes one byte a second
  peers.py stubborn                  a child that ignores every signal it can and never ends
  peers.py player SECONDS FOLDER [URL]
                                     a media player that plays a new track every SECONDS, each
                                     with artwork of its own (a PNG written into FOLDER, or an
                                     address under URL instead)

  peers.py upower-flood DEVICES MS  with python3-dbusmock's upower template running on the
                                     system bus: adds DEVICES batteries inside the mock, then
                                     changes 200 of them and the display device every MS ms

Each prints "ready" once it is in place.
'''

import signal
import socket
import sys
import threading
import time


def silent(names):
    import dbus
    bus = dbus.SessionBus()
    for name in names:
        bus.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    print('ready', flush=True)
    # No main loop: calls to these names queue up unread until the caller gives up.
    while True:
        signal.pause()


def trickle(port):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', port))
    server.listen(16)
    print('ready', flush=True)

    def serve(conn):
        try:
            conn.recv(65536)
            conn.sendall(b'HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n'
                         b'Content-Length: 1000000\r\n\r\n')
            while True:
                conn.sendall(b'x')
                time.sleep(1)
        except OSError:
            conn.close()

    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


def stubborn():
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
              signal.SIGPIPE):
        signal.signal(s, signal.SIG_IGN)
    sys.stdout.close()  # the caller sees no output, ever
    while True:
        time.sleep(3600)


def png(path, rgb, side=96):
    import struct
    import zlib
    row = b'\x00' + bytes(rgb) * side
    raw = zlib.compress(row * side)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', raw) + chunk(b'IEND', b''))


def player(seconds, folder, art_base=None):
    import os
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName('org.mpris.MediaPlayer2.benchplayer', bus)
    root_iface = 'org.mpris.MediaPlayer2'
    player_iface = 'org.mpris.MediaPlayer2.Player'
    props_iface = 'org.freedesktop.DBus.Properties'

    class Player(dbus.service.Object):
        def __init__(self):
            super().__init__(name, '/org/mpris/MediaPlayer2')
            self.track = 0
            self.metadata = self.make_metadata()

        def make_metadata(self):
            art = os.path.join(folder, 'art-%d.png' % self.track)
            png(art, ((self.track * 37) % 256, (self.track * 91) % 256, (self.track * 53) % 256))
            old = os.path.join(folder, 'art-%d.png' % (self.track - 3))
            if os.path.exists(old):
                os.unlink(old)
            return dbus.Dictionary({
                'mpris:trackid': dbus.ObjectPath('/org/bench/track/%d' % self.track),
                'xesam:title': 'Track %d' % self.track,
                'xesam:artist': dbus.Array(['Artist %d' % (self.track % 7)], signature='s'),
                'xesam:album': 'Album %d' % (self.track % 11),
                'mpris:length': dbus.Int64(180000000),
                'mpris:artUrl': (art_base + '/art-%d.png' % self.track) if art_base else 'file://' + art,
            }, signature='sv')

        def all(self, interface):
            if interface == root_iface:
                return dbus.Dictionary({'Identity': 'Bench Player', 'DesktopEntry': 'benchplayer',
                                        'CanQuit': False, 'CanRaise': False}, signature='sv')
            return dbus.Dictionary({
                'PlaybackStatus': 'Playing', 'Position': dbus.Int64(0), 'Rate': 1.0, 'Metadata': self.metadata,
                'CanControl': True, 'CanPlay': True, 'CanPause': True, 'CanSeek': True,
                'CanGoNext': True, 'CanGoPrevious': True}, signature='sv')

        @dbus.service.method(props_iface, in_signature='ss', out_signature='v')
        def Get(self, interface, prop):
            return self.all(interface)[prop]

        @dbus.service.method(props_iface, in_signature='s', out_signature='a{sv}')
        def GetAll(self, interface):
            return self.all(interface)

        @dbus.service.signal(props_iface, signature='sa{sv}as')
        def PropertiesChanged(self, interface, changed, invalidated):
            pass

        @dbus.service.method(player_iface)
        def PlayPause(self):
            pass

        def next_track(self):
            self.track += 1
            self.metadata = self.make_metadata()
            self.PropertiesChanged(player_iface, {'Metadata': self.metadata}, [])
            return True

    p = Player()
    GLib.timeout_add(int(seconds * 1000), p.next_track)
    print('ready', flush=True)
    GLib.MainLoop().run()


def upower_flood(devices, interval_ms):
    import dbus
    bus = dbus.SystemBus()
    main = bus.get_object('org.freedesktop.UPower', '/org/freedesktop/UPower')
    mock = dbus.Interface(main, 'org.freedesktop.DBus.Mock')
    mock.SetupDisplayDevice(dbus.UInt32(2), dbus.UInt32(2), 50.0, 50.0, 100.0, 10.0, dbus.Int64(3600),
                            dbus.Int64(0), True, 'battery-good', dbus.UInt32(1))
    # Runs inside the mock, on its main loop: no round trip per signal.
    code = '''
from gi.repository import GLib
for i in range(args[0]):
    self.AddDischargingBattery('flood%d' % i, 'Flood', 50.0, 3600)
def tick(state={'n': 0}, count=args[0], objects=objects, dbus=dbus):
    state['n'] += 1
    value = dbus.Double(40.0 + state['n'] % 50)
    for i in range(0, count, max(1, count // 200)):
        objects['/org/freedesktop/UPower/devices/flood%d' % i].Set('org.freedesktop.UPower.Device', 'Percentage', value)
    objects['/org/freedesktop/UPower/devices/DisplayDevice'].Set('org.freedesktop.UPower.Device', 'Percentage', value)
    return True
GLib.timeout_add(args[1], tick)
'''
    mock.AddMethod('org.freedesktop.DBus.Mock', 'Flood', 'ii', '', code)
    mock.Flood(dbus.Int32(devices), dbus.Int32(interval_ms), timeout=600)
    print('ready', flush=True)
    while True:
        signal.pause()


if __name__ == '__main__':
    what = sys.argv[1]
    if what == 'silent':
        silent(sys.argv[2:])
    elif what == 'trickle':
        trickle(int(sys.argv[2]))
    elif what == 'stubborn':
        stubborn()
    elif what == 'upower-flood':
        upower_flood(int(sys.argv[2]), int(sys.argv[3]))
    elif what == 'player':
        player(float(sys.argv[2]), sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
    else:
        sys.exit(__doc__)
