'''A stand-in for the desktop's screenshot portal, for python3-dbusmock.

Screenshot(parent_window, options) answers with the request path made of the caller's unique
name and its handle_token, then emits Response on that path a moment later.
Parameter "response": the Response code (0 taken, 1 cancelled by the user, 2 failed; default 0).
Parameter "uri": the picture's uri in the results (default: none).
Parameter "request_path": a path of the portal's own choosing, as older portals answer.
'''

import dbus
import dbus.lowlevel
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Screenshot'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.response = parameters.get('response', 0)
    mock.uri = parameters.get('uri', '')
    mock.request_path = parameters.get('request_path', '')
    mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(2)})


@dbus.service.method(MAIN_IFACE, in_signature='sa{sv}', out_signature='o', sender_keyword='sender')
def Screenshot(self, parent_window, options, sender=None):
    token = str(options.get('handle_token', 'x'))
    path = self.request_path or '/org/freedesktop/portal/desktop/request/%s/%s' % (
        sender[1:].replace('.', '_'), token)
    results = {}
    if self.uri:
        results['uri'] = dbus.String(self.uri)
    message = dbus.lowlevel.SignalMessage(path, 'org.freedesktop.portal.Request', 'Response')
    message.append(dbus.UInt32(self.response), dbus.Dictionary(results, signature='sv'), signature='ua{sv}')
    connection = self.connection

    def respond():
        connection.send_message(message)
        return False
    # After the reply, as a real portal answers once the user is done.
    GLib.timeout_add(200, respond)
    return dbus.ObjectPath(path)
