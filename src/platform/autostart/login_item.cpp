#include "platform/autostart/login_item.h"
#include "platform/files/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString configHome()
{
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QStringLiteral("/.config");
}

// Desktop-entry Exec quoting: reserved characters inside double quotes are escaped.
QString quoteExec(const QString &path)
{
    QString escaped;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executable)
    : m_executable(std::move(executable))
{ }

QString XdgAutostartLoginItem::defaultPath()
{
    return configHome() + QStringLiteral("/autostart/velmora.desktop");
}

bool XdgAutostartLoginItem::isEnabled() const
{
    // Our own entry is a few lines; whatever else sits there is not read.
    constexpr qint64 kMaxBytes = 64 * 1024;
    const WholeFile::Read file = WholeFile::read(defaultPath(), kMaxBytes);
    if (!file)
        return false;
    const QList<QByteArray> lines = file.bytes.split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray t = line.trimmed();
        if (t.startsWith("Hidden=") && t.mid(7).trimmed().toLower() == "true")
            return false;
    }
    return true;
}

Result<> XdgAutostartLoginItem::setEnabled(bool enabled)
{
    const QString path = defaultPath();
    if (!enabled) {
        if (!QFileInfo::exists(path))
            return {};
        QFile file(path);
        if (!file.remove())
            return Result<>::failure(QStringLiteral("cannot remove %1: %2").arg(path, file.errorString()));
        return {};
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Result<>::failure(QStringLiteral("cannot create the folder of %1").arg(path));
    QString exec = m_executable;
    if (exec.isEmpty())
        exec = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QStringLiteral("velmora");
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Velmora\n"
                                         "Comment=The notch control surface\nExec=%1\nTerminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(quoteExec(exec));
    if (auto written = WholeFile::replace(path, entry.toUtf8()); !written)
        return Result<>::failure(QStringLiteral("cannot write %1: %2").arg(path, written.error()));
    return {};
}
