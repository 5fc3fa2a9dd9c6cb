'''Another application's tray item that sends malformed or oversized values, for python3-dbusmock.

Run on a bus name of its own with object path /StatusNotifierItem and interface
org.kde.StatusNotifierItem. Its menu lives at /Menu.
Parameter "kind": "wrong_types" (every structured property of the wrong shape, a layout of the
wrong shape) or "huge" (oversized and inconsistent pictures beside one good one, a menu nested
far too deep and far too wide).
'''

import dbus
from dbusmock.mockobject import get_object

BUS_NAME = 'org.example.BrokenTray'
MAIN_OBJ = '/StatusNotifierItem'
MAIN_IFACE = 'org.kde.StatusNotifierItem'
SYSTEM_BUS = False
MENU_IFACE = 'com.canonical.dbusmenu'


def entry(entry_id, label, children):
    return dbus.Struct((dbus.Int32(entry_id), dbus.Dictionary({'label': dbus.String(label)}, signature='sv'),
                        dbus.Array(children, signature='v')), signature=None)


def load(mock, parameters):
    kind = parameters.get('kind', 'wrong_types')
    props = {
        'Id': dbus.String('broken'),
        'Title': dbus.String('Broken Tray'),
        'Status': dbus.String('Active'),
        'IconName': dbus.String(''),
        'ItemIsMenu': dbus.Boolean(False),
    }
    if kind == 'wrong_types':
        props['IconPixmap'] = dbus.Array([dbus.Struct((dbus.String('x'), dbus.Int32(3)), signature=None)],
                                         signature='(si)')
        props['ToolTip'] = dbus.Struct((dbus.String('a'), dbus.String('b')), signature=None)
        props['Menu'] = dbus.ObjectPath('/Menu')
        layout = "ret = (dbus.UInt32(1), dbus.Struct((dbus.String('no'), dbus.Int32(2)), signature=None))"
        layout_sig = 'u(si)'
    else:
        good = dbus.Struct((dbus.Int32(2), dbus.Int32(2), dbus.ByteArray(b'\xff\x10\x20\x30' * 4)), signature=None)
        too_big = dbus.Struct((dbus.Int32(5000), dbus.Int32(5000), dbus.ByteArray(b'\0' * 16)), signature=None)
        wrong_size = dbus.Struct((dbus.Int32(16), dbus.Int32(16), dbus.ByteArray(b'\0' * 10)), signature=None)
        negative = dbus.Struct((dbus.Int32(-4), dbus.Int32(-4), dbus.ByteArray(b'\0' * 64)), signature=None)
        props['IconPixmap'] = dbus.Array([too_big, wrong_size, negative, good], signature='(iiay)')
        props['ToolTip'] = dbus.Struct((dbus.String(''), dbus.Array([too_big], signature='(iiay)'),
                                        dbus.String('Broken tooltip'), dbus.String('')), signature=None)
        props['Menu'] = dbus.ObjectPath('/Menu')
        # 2000 entries at the top, one of them nested 12 deep (deeper than a message may carry is refused by the bus).
        deep = entry(10000, 'leaf', [])
        for depth in range(12):
            deep = entry(10001 + depth, 'level %d' % depth, [deep])
        wide = [entry(i + 1, 'entry %d' % i, []) for i in range(2000)]
        mock.huge_layout = (dbus.UInt32(1), entry(0, '', [deep] + wide))
        layout = 'ret = self.huge_layout'
        layout_sig = 'u(ia{sv}av)'
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary(props, signature='sv'))
    mock.AddMethods(MAIN_IFACE, [('Activate', 'ii', '', ''), ('ContextMenu', 'ii', '', '')])
    mock.AddObject('/Menu', MENU_IFACE, {}, [
        ('AboutToShow', 'i', 'b', 'ret = False'),
        ('GetLayout', 'iias', layout_sig, layout),
        ('Event', 'isvu', '', ''),
    ])
    # The object at /Menu gets the layout too (AddObject makes a new object).
    if kind != 'wrong_types':
        get_object('/Menu').huge_layout = mock.huge_layout
