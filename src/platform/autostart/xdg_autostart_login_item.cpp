#include "platform/autostart/xdg_autostart_login_item.h"
#include "platform/autostart/desktop_exec.h"
#include "platform/files/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace {

const QString kProgramName = QStringLiteral("velmora");
// An entry is a few hundred bytes; more is not ours to parse whole.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

QString configHome()
{
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QStringLiteral("/.config");
}

// Only a regular file is read (a FIFO there would block the start), and only its head.
std::optional<QByteArray> readEntry(const QString &path)
{
    WholeFile::Read file = WholeFile::read(path, kMaxEntryBytes);
    if (!file)
        return std::nullopt;
    return std::move(file.bytes);
}

QByteArray entryText(const QString &exec)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Velmora\n"
                          "Comment=The notch control surface\nExec=%1\nTerminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

bool isHidden(const QByteArray &entry)
{
    const QList<QByteArray> lines = entry.split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray t = line.trimmed();
        if (t.startsWith("Hidden=") && t.mid(7).trimmed().toLower() == "true")
            return true;
    }
    return false;
}

// The key of a "key=value" line (spaces around "=" allowed), or empty.
QByteArray keyOf(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArray() : line.left(eq).trimmed();
}

// Whether the entry's program is still there: an absolute path that exists, or a bare name on PATH.
bool programExists(const QString &program)
{
    if (program.isEmpty())
        return false;
    if (QDir::isAbsolutePath(program))
        return QFileInfo::exists(program);
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString command)
    : m_command(std::move(command))
{ }

QString XdgAutostartLoginItem::defaultPath()
{
    return configHome() + QStringLiteral("/autostart/velmora.desktop");
}

QString XdgAutostartLoginItem::command() const
{
    if (!m_command.isEmpty())
        return m_command;
    if (!QCoreApplication::instance())
        return kProgramName;
    return DesktopExec::command(
        kProgramName, QCoreApplication::applicationFilePath(), QStandardPaths::findExecutable(kProgramName));
}

bool XdgAutostartLoginItem::isEnabled() const
{
    const std::optional<QByteArray> entry = readEntry(defaultPath());
    return entry && !isHidden(*entry);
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
    const Result<QString> exec = DesktopExec::encode(command());
    if (!exec)
        return Result<>::failure(exec.error());
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Result<>::failure(QStringLiteral("cannot create the folder of %1").arg(path));
    if (auto written = WholeFile::replace(path, entryText(*exec)); !written)
        return Result<>::failure(QStringLiteral("cannot write %1: %2").arg(path, written.error()));
    return {};
}

Result<bool> XdgAutostartLoginItem::retargetIfStale()
{
    const QString path = defaultPath();
    const std::optional<QByteArray> entry = readEntry(path);
    // Not ours to rewrite when too long to have been read whole.
    if (!entry || entry->size() > kMaxEntryBytes || isHidden(*entry))
        return false;

    QList<QByteArray> lines = entry->split('\n');
    qsizetype execLine = -1;
    qsizetype groupLine = -1;
    bool inMainGroup = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray t = lines.at(i).trimmed();
        if (t.startsWith('[')) {
            inMainGroup = t == "[Desktop Entry]";
            if (inMainGroup && groupLine < 0)
                groupLine = i;
            continue;
        }
        if (inMainGroup && execLine < 0 && keyOf(t) == "Exec")
            execLine = i;
    }
    if (execLine >= 0) {
        const QByteArray line = lines.at(execLine);
        const QString value = QString::fromUtf8(line.mid(line.indexOf('=') + 1).trimmed());
        if (programExists(DesktopExec::program(value)))
            return false;
    }

    const Result<QString> exec = DesktopExec::encode(command());
    if (!exec)
        return Result<bool>::failure(exec.error());
    const QByteArray newLine = QByteArrayLiteral("Exec=") + exec->toUtf8();
    QByteArray text;
    if (execLine >= 0 || groupLine >= 0) {
        if (execLine >= 0)
            lines[execLine] = newLine;
        else
            lines.insert(groupLine + 1, newLine);
        text = lines.join('\n');
    } else {
        text = entryText(*exec);
    }
    if (auto written = WholeFile::replace(path, text); !written)
        return Result<bool>::failure(QStringLiteral("cannot write %1: %2").arg(path, written.error()));
    return true;
}
