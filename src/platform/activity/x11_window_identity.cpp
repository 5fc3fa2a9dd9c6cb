#include "platform/activity/x11_window_identity.h"

#include "platform/x11/xcb_helpers.h"

#include <QFileInfo>
#include <QList>

WindowIdentityReader::WindowIdentityReader(xcb_connection_t *c)
    : m_c(c)
    , m_pid(Xcb::internAtom(c, "_NET_WM_PID"))
    , m_gtkId(Xcb::internAtom(c, "_GTK_APPLICATION_ID"))
    , m_kdeDesktopFile(Xcb::internAtom(c, "_KDE_NET_WM_DESKTOP_FILE"))
    , m_utf8(Xcb::internAtom(c, "UTF8_STRING"))
{ }

WindowIdentity WindowIdentityReader::read(xcb_window_t window) const
{
    WindowIdentity id;
    if (const QList<uint32_t> pid = Xcb::windowProperty32(m_c, window, m_pid, XCB_ATOM_CARDINAL, 1); !pid.isEmpty())
        id.pid = pid.first();
    // WM_CLASS holds the instance and the class, each ended by a NUL.
    const QList<QByteArray> cls = Xcb::windowProperty(m_c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    id.instance = cls.size() > 0 ? QString::fromLocal8Bit(cls.at(0)) : QString();
    id.wmClass = cls.size() > 1 ? QString::fromLocal8Bit(cls.at(1)) : QString();
    id.applicationId = QString::fromUtf8(Xcb::windowProperty(m_c, window, m_gtkId, m_utf8));
    if (id.applicationId.isEmpty()) {
        // KDE names the desktop file, folder or ".desktop" included at times.
        const QString file = QString::fromUtf8(Xcb::windowProperty(m_c, window, m_kdeDesktopFile, m_utf8));
        id.applicationId = QFileInfo(file).fileName();
        if (id.applicationId.endsWith(QLatin1String(".desktop")))
            id.applicationId.chop(8);
    }
    if (id.pid > 0)
        id.program = QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(id.pid)).symLinkTarget()).fileName();
    return id;
}
