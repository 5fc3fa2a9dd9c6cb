'''A stand-in for UDisks2, for python3-dbusmock: a USB stick with one mounted file system, a
second unmounted one, the system disk, an ignored partition of the stick's drive, and a partition
whose mount points come as text instead of byte strings.'''

import dbus

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2.Manager'
SYSTEM_BUS = False
IS_OBJECT_MANAGER = True

DRIVE = 'org.freedesktop.UDisks2.Drive'
BLOCK = 'org.freedesktop.UDisks2.Block'
FS = 'org.freedesktop.UDisks2.Filesystem'
ROOT = '/org/freedesktop/UDisks2'


def mounts(*points):
    return dbus.Array([dbus.ByteArray(p.encode() + b'\0') for p in points], signature='ay')


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {'Version': '2.9.4'})
    mock.AddObject(ROOT + '/drives/stick', DRIVE,
                   {'Removable': True, 'Ejectable': True, 'MediaRemovable': True, 'CanPowerOff': True},
                   [('Eject', 'a{sv}', '', ''), ('PowerOff', 'a{sv}', '', '')])
    mock.AddObject(ROOT + '/drives/ssd', DRIVE,
                   {'Removable': False, 'Ejectable': False, 'MediaRemovable': False, 'CanPowerOff': False},
                   [('Eject', 'a{sv}', '', '')])

    def block(name, drive, system, ignore, points):
        path = ROOT + '/block_devices/' + name
        mock.AddObject(path, BLOCK, {'Drive': dbus.ObjectPath(ROOT + '/drives/' + drive),
                                     'HintSystem': system, 'HintIgnore': ignore}, [])
        obj = mockobject_for(path)
        obj.AddProperties(FS, {'MountPoints': points if isinstance(points, dbus.Array) else mounts(*points)})
        obj.AddMethod(FS, 'Unmount', 'a{sv}', '', '')

    def mockobject_for(path):
        from dbusmock import mockobject
        return mockobject.objects[path]

    block('sdb1', 'stick', False, False, ['/media/ada/STICK'])
    block('sdb2', 'stick', False, False, [])
    block('sdb3', 'stick', False, True, ['/media/ada/hidden'])
    block('nvme0n1p2', 'ssd', True, False, ['/'])
    block('sdb4', 'stick', False, False, dbus.Array(['/media/ada/TEXT'], signature='s'))
