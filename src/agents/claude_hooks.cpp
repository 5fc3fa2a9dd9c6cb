/*
 * Adds, finds and removes hook groups in an agent's JSON settings file. install and uninstall
 * share one path: readSettings parses the file, backUp copies it, removingOurs filters out marked
 * groups and write stores the result. A group is recognised only by the kMarker text in one of its
 * commands, so command() makes sure that text is present. Nothing is remembered between calls, and
 * a failed read or backup ends the call before the settings are written.
 */
#include "agents/claude_hooks.h"

#include "agents/exact_json.h"
#include "platform/files/file_locks.h"
#include "platform/files/whole_file.h"
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ClaudeHooks {
namespace {

const QString kNotificationMatcher = QStringLiteral("permission_prompt|idle_prompt|elicitation_dialog");

// The closing promise holds because install and uninstall read the settings before they back up or
// write anything; keep that order.
QString unreadable(const QString &reason)
{
    return QStringLiteral("Couldn't read your Claude Code settings: ") + reason
        + QStringLiteral(". Nothing was changed.");
}

// Single quotes for /bin/sh, with embedded quotes closed, escaped and reopened.
QString shellQuote(const QString &text)
{
    QString out = text;
    // For example, a'b comes out as 'a'\''b', which the shell joins back into one word.
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// A missing or blank file counts as an empty object, so install can start from nothing. Other
// trouble must be a failure and not an empty object, or install would write a document that holds
// our hooks and has lost the user's settings.
Result<ExactJson> readSettings(const QString &path)
{
    // Far more than any hand-kept settings file; a pipe or a device is refused unread.
    constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    const WholeFile::Read read = WholeFile::read(path, kMaxBytes);
    if (read.outcome == WholeFile::Outcome::missing)
        return ExactJson::emptyObject();
    if (!read)
        return Result<ExactJson>::failure(unreadable(read.error));
    const QByteArray &bytes = read.bytes;
    // An empty file never enters the loop and stays blank. Without this check parseObject would
    // refuse it, as it would refuse a file of white space.
    bool blank = true;
    for (char c : bytes)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            blank = false;
            break;
        }
    if (blank)
        return ExactJson::emptyObject();
    // Kept exactly: numbers as written, whatever their size.
    auto doc = ExactJson::parseObject(bytes);
    if (!doc)
        return Result<ExactJson>::failure(unreadable(QStringLiteral("it isn't valid JSON")));
    return std::move(*doc);
}

Result<> backUp(const ClaudeHookFiles &files)
{
    const QString &path = files.settings;
    if (!QFileInfo::exists(path))
        return Result<>::success();
    const QString backup = files.backup();
    // QFile::copy doesn't overwrite, so an earlier backup has to go first. The backup therefore
    // holds the settings as they stood before the latest change, not before the first one.
    QFile::remove(backup);
    QFile source(path);
    if (!source.copy(backup))
        return Result<>::failure(
            QStringLiteral("Couldn't back up ") + path + QStringLiteral(": ") + source.errorString());
    return Result<>::success();
}

Result<> write(const QString &path, const ExactJson &document)
{
    // mkpath also succeeds when the folder is already there, so this matters only for a first
    // install without a settings folder.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Result<>::failure(QStringLiteral("Couldn't create the folder of ") + path);
    // Indented, keys sorted at every level, slashes as they are; mode and owner kept, and a
    // linked settings file written through its link.
    const Result<> written = WholeFile::replace(path, document.toIndentedJson(), WholeFile::Owner::someoneElse);
    if (!written)
        return Result<>::failure(QStringLiteral("Couldn't write ") + path + QStringLiteral(": ") + written.error());
    return written;
}

// Accepts null, so the result of member() can be passed straight in. An empty array passes too,
// since all_of holds for no elements.
bool isListOfObjects(const ExactJson *v)
{
    return v && v->isArray()
        && std::all_of(v->items.begin(), v->items.end(), [](const ExactJson &e) { return e.isObject(); });
}

// One hook with the marker is enough for the whole group to count as ours, whatever other hooks
// stand in it.
bool containsMarker(const ExactJson &group)
{
    const ExactJson *hooks = group.member(QStringLiteral("hooks"));
    if (!isListOfObjects(hooks))
        return false;
    for (const ExactJson &h : hooks->items) {
        const ExactJson *cmd = h.member(QStringLiteral("command"));
        if (cmd && cmd->isString() && cmd->string.contains(QLatin1String(kMarker)))
            return true;
    }
    return false;
}

// Builds a filtered copy and leaves its input alone. A Stop list of one user group and one of ours
// keeps the user's; a list with only ours is dropped along with its event. A null input gives an
// empty object that install can fill.
ExactJson removingOurs(const ExactJson *hooks)
{
    ExactJson out = ExactJson::emptyObject();
    if (!hooks || !hooks->isObject())
        return out;
    for (const auto &[event, value] : hooks->members) {
        if (!isListOfObjects(&value)) {
            // A value of another shape can't hold a group of ours, so it is carried over as it is.
            out.insert(event, value);
            continue;
        }
        ExactJson kept = ExactJson::emptyArray();
        for (const ExactJson &g : value.items)
            if (!containsMarker(g))
                kept.items.append(g);
        if (!kept.items.isEmpty())
            out.insert(event, kept);
    }
    return out;
}

} // namespace

QString command(const QString &eventsPath)
{
    // The hook runs in whatever folder the agent is in, so a relative path would point elsewhere.
    const QString absolute = QFileInfo(eventsPath).absoluteFilePath();
    // The event is read whole first, then appended in one locked write, so concurrent hooks
    // never interleave and the reader never truncates a half-written line. The lock wait stays
    // below the hook's 5 s timeout; the hook never fails the agent.
    QString cmd = FileLocks::shellAppendLine(shellQuote(absolute), 4) + QStringLiteral("; exit 0");
    // A path such as /tmp/x.jsonl lacks the marker, and containsMarker would then not find the
    // hook again. The marker is added as a shell comment, which must come last because the shell
    // ignores what follows the # sign.
    if (!absolute.contains(QLatin1String(kMarker)))
        cmd += QStringLiteral(" # ") + QLatin1String(kMarker);
    return cmd;
}

bool isInstalled(const ClaudeHookFiles &files)
{
    const auto settings = readSettings(files.settings);
    if (!settings)
        return false;
    const ExactJson *hooks = settings->member(QStringLiteral("hooks"));
    if (!hooks || !hooks->isObject())
        return false;
    for (const auto &[event, value] : hooks->members) {
        if (!isListOfObjects(&value))
            continue;
        for (const ExactJson &g : value.items)
            if (containsMarker(g))
                return true;
    }
    return false;
}

Result<> install(const ClaudeHookFiles &files)
{
    auto settings = readSettings(files.settings);
    if (!settings)
        return Result<>::failure(settings.error());
    if (auto r = backUp(files); !r)
        return r;
    ExactJson document = settings.value();
    // Dropping our earlier groups first makes install repeatable: a second run still leaves one
    // group of ours per event.
    ExactJson hooks = removingOurs(document.member(QStringLiteral("hooks")));

    ExactJson hook = ExactJson::emptyObject();
    hook.insert(QStringLiteral("type"), ExactJson::ofString(QStringLiteral("command")));
    hook.insert(QStringLiteral("command"), ExactJson::ofString(command(files.events)));
    // In seconds, and has to stay above the 4 passed to shellAppendLine in command().
    hook.insert(QStringLiteral("timeout"), ExactJson::ofInteger(5));
    // An empty matcher means the group is written without that key, as for Stop.
    const std::pair<QString, QString> wanted[]
        = {{QStringLiteral("Notification"), kNotificationMatcher}, {QStringLiteral("Stop"), QString()}};
    for (const auto &[event, matcher] : wanted) {
        ExactJson group = ExactJson::emptyObject();
        ExactJson list = ExactJson::emptyArray();
        list.items.append(hook);
        group.insert(QStringLiteral("hooks"), list);
        if (!matcher.isEmpty())
            group.insert(QStringLiteral("matcher"), ExactJson::ofString(matcher));
        const ExactJson *existing = hooks.member(event);
        // Copied before insert, because existing points into the same members that insert changes.
        ExactJson groups = isListOfObjects(existing) ? *existing : ExactJson::emptyArray();
        groups.items.append(group);
        hooks.insert(event, groups);
    }
    document.insert(QStringLiteral("hooks"), hooks);
    if (auto r = write(files.settings, document); !r)
        return r;
    const QString eventsFolder = QFileInfo(files.events).absolutePath();
    if (!QDir().mkpath(eventsFolder))
        return Result<>::failure(QStringLiteral("Couldn't create ") + eventsFolder);
    return Result<>::success();
}

Result<> uninstall(const ClaudeHookFiles &files)
{
    auto settings = readSettings(files.settings);
    if (!settings)
        return Result<>::failure(settings.error());
    ExactJson document = settings.value();
    // readSettings turns a missing file into an empty object, so this return also keeps write from
    // creating one. It comes before backUp, so an earlier backup survives a call with nothing to
    // remove.
    if (!document.contains(QStringLiteral("hooks")))
        return Result<>::success();
    if (auto r = backUp(files); !r)
        return r;
    const ExactJson hooks = removingOurs(document.member(QStringLiteral("hooks")));
    // Takes the key out altogether, so that no empty hooks object stays behind.
    if (hooks.members.isEmpty())
        document.remove(QStringLiteral("hooks"));
    else
        document.insert(QStringLiteral("hooks"), hooks);
    return write(files.settings, document);
}

} // namespace ClaudeHooks

ClaudeHookFiles ClaudeHookFiles::standard()
{
    return {AppPaths::homeDir() + QStringLiteral("/.claude/settings.json"),
        AppPaths::dataDir() + QStringLiteral("/claude-events.jsonl")};
}

QString ClaudeHookFiles::backup() const
{
    return QFileInfo(settings).absolutePath() + QStringLiteral("/settings.json.velmora-backup");
}
