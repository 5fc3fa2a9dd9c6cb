'''A stand-in for the desktop's org.freedesktop.ScreenSaver, for python3-dbusmock.

Parameter "locks": whether Lock turns the screen saver active (default true).
Parameter "inhibit_fails": whether Inhibit answers with an error (default false).
'''

import dbus

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.active = False
    mock.next_cookie = 41
    mock.locks = parameters.get('locks', True)
    inhibit = ('raise dbus.exceptions.DBusException("refused", name="org.freedesktop.DBus.Error.Failed")'
               if parameters.get('inhibit_fails', False)
               else 'self.next_cookie += 1; ret = dbus.UInt32(self.next_cookie)')
    mock.AddMethods(MAIN_IFACE, [
        ('Inhibit', 'ss', 'u', inhibit),
        ('UnInhibit', 'u', '', ''),
        ('GetActive', '', 'b', 'ret = self.active'),
        ('Lock', '', '', 'self.active = self.locks'),
    ])
