#include "agents/claude_hooks.h"

#include "platform/files/file_locks.h"
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace ClaudeHooks {
namespace {

const QString kNotificationMatcher = QStringLiteral("permission_prompt|idle_prompt|elicitation_dialog");

QString unreadable(const QString &reason)
{
    return QStringLiteral("Couldn't read your Claude Code settings: ") + reason
        + QStringLiteral(". Nothing was changed.");
}

// Single quotes for /bin/sh, with embedded quotes closed, escaped and reopened.
QString shellQuote(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// The file a write must land in: a symlinked settings file is written through its link.
QString resolvedTarget(const QString &path)
{
    QString current = path;
    for (int hops = 0; hops < 16; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        QString target = info.symLinkTarget();
        if (target.isEmpty())
            return current;
        current = target;
    }
    return current;
}

Result<QJsonObject> readSettings()
{
    const QString path = settingsFile();
    if (!QFileInfo::exists(path))
        return QJsonObject();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Result<QJsonObject>::failure(unreadable(f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Result<QJsonObject>::failure(unreadable(f.errorString()));
    bool blank = true;
    for (char c : bytes)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            blank = false;
            break;
        }
    if (blank)
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Result<QJsonObject>::failure(unreadable(QStringLiteral("it isn't valid JSON")));
    return doc.object();
}

Result<> backUp()
{
    const QString path = settingsFile();
    if (!QFileInfo::exists(path))
        return Result<>::success();
    const QString backup = backupFile();
    QFile::remove(backup);
    QFile source(path);
    if (!source.copy(backup))
        return Result<>::failure(
            QStringLiteral("Couldn't back up ") + path + QStringLiteral(": ") + source.errorString());
    return Result<>::success();
}

Result<> write(const QJsonObject &document)
{
    const QString path = settingsFile();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Result<>::failure(QStringLiteral("Couldn't create the folder of ") + path);
    // Indented, keys sorted at every level, slashes as they are.
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    QSaveFile out(resolvedTarget(path));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return Result<>::failure(QStringLiteral("Couldn't write ") + path + QStringLiteral(": ") + out.errorString());
    return Result<>::success();
}

bool isListOfObjects(const QJsonValue &v)
{
    if (!v.isArray())
        return false;
    for (const QJsonValue &e : v.toArray())
        if (!e.isObject())
            return false;
    return true;
}

bool containsMarker(const QJsonObject &group)
{
    const QJsonValue hooks = group.value(QStringLiteral("hooks"));
    if (!isListOfObjects(hooks))
        return false;
    for (const QJsonValue &h : hooks.toArray()) {
        const QJsonValue cmd = h.toObject().value(QStringLiteral("command"));
        if (cmd.isString() && cmd.toString().contains(QLatin1String(kMarker)))
            return true;
    }
    return false;
}

QJsonObject removingOurs(const QJsonObject &hooks)
{
    QJsonObject out;
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if (!isListOfObjects(it.value())) {
            out.insert(it.key(), it.value());
            continue;
        }
        QJsonArray kept;
        for (const QJsonValue &g : it.value().toArray())
            if (!containsMarker(g.toObject()))
                kept.append(g);
        if (!kept.isEmpty())
            out.insert(it.key(), kept);
    }
    return out;
}

} // namespace

QString settingsFile()
{
    if (qEnvironmentVariableIsSet("PERCHKIT_CLAUDE_SETTINGS"))
        return qEnvironmentVariable("PERCHKIT_CLAUDE_SETTINGS");
    return AppPaths::homeDir() + QStringLiteral("/.claude/settings.json");
}

QString eventsFile()
{
    if (qEnvironmentVariableIsSet("PERCHKIT_CLAUDE_EVENTS"))
        return qEnvironmentVariable("PERCHKIT_CLAUDE_EVENTS");
    return AppPaths::dataDir() + QStringLiteral("/claude-events.jsonl");
}

QString backupFile()
{
    return QFileInfo(settingsFile()).absolutePath() + QStringLiteral("/settings.json.velmora-backup");
}

QString command(const QString &eventsPath)
{
    const QString absolute = QFileInfo(eventsPath).absoluteFilePath();
    // The event is read whole first, then appended in one locked write, so concurrent hooks
    // never interleave and the reader never truncates a half-written line. The lock wait stays
    // below the hook's 5 s timeout; the hook never fails the agent.
    QString cmd = FileLocks::shellAppendLine(shellQuote(absolute), 4) + QStringLiteral("; exit 0");
    if (!absolute.contains(QLatin1String(kMarker)))
        cmd += QStringLiteral(" # ") + QLatin1String(kMarker);
    return cmd;
}

bool isInstalled()
{
    const auto settings = readSettings();
    if (!settings)
        return false;
    const QJsonValue hooks = settings->value(QStringLiteral("hooks"));
    if (!hooks.isObject())
        return false;
    const QJsonObject object = hooks.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!isListOfObjects(it.value()))
            continue;
        for (const QJsonValue &g : it.value().toArray())
            if (containsMarker(g.toObject()))
                return true;
    }
    return false;
}

Result<> install()
{
    auto settings = readSettings();
    if (!settings)
        return Result<>::failure(settings.error());
    if (auto r = backUp(); !r)
        return r;
    QJsonObject document = settings.value();
    const QJsonValue current = document.value(QStringLiteral("hooks"));
    QJsonObject hooks = removingOurs(current.isObject() ? current.toObject() : QJsonObject());

    QJsonObject hook;
    hook.insert(QStringLiteral("type"), QStringLiteral("command"));
    hook.insert(QStringLiteral("command"), command(eventsFile()));
    hook.insert(QStringLiteral("timeout"), 5);
    const std::pair<QString, QString> wanted[]
        = {{QStringLiteral("Notification"), kNotificationMatcher}, {QStringLiteral("Stop"), QString()}};
    for (const auto &[event, matcher] : wanted) {
        QJsonObject group;
        group.insert(QStringLiteral("hooks"), QJsonArray {hook});
        if (!matcher.isEmpty())
            group.insert(QStringLiteral("matcher"), matcher);
        const QJsonValue existing = hooks.value(event);
        QJsonArray list = isListOfObjects(existing) ? existing.toArray() : QJsonArray();
        list.append(group);
        hooks.insert(event, list);
    }
    document.insert(QStringLiteral("hooks"), hooks);
    if (auto r = write(document); !r)
        return r;
    const QString eventsFolder = QFileInfo(eventsFile()).absolutePath();
    if (!QDir().mkpath(eventsFolder))
        return Result<>::failure(QStringLiteral("Couldn't create ") + eventsFolder);
    return Result<>::success();
}

Result<> uninstall()
{
    auto settings = readSettings();
    if (!settings)
        return Result<>::failure(settings.error());
    QJsonObject document = settings.value();
    if (!document.contains(QStringLiteral("hooks")))
        return Result<>::success();
    if (auto r = backUp(); !r)
        return r;
    const QJsonValue current = document.value(QStringLiteral("hooks"));
    const QJsonObject hooks = removingOurs(current.isObject() ? current.toObject() : QJsonObject());
    if (hooks.isEmpty())
        document.remove(QStringLiteral("hooks"));
    else
        document.insert(QStringLiteral("hooks"), hooks);
    return write(document);
}

} // namespace ClaudeHooks
