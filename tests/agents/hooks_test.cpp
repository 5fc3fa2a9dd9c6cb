/*
 * Runs the hook installer against private files and checks what it leaves on disk: the settings,
 * their backup, and the events folder. Each test writes a settings file or leaves it missing,
 * calls install or uninstall, and reads the result back, as parsed JSON for its meaning and as raw
 * bytes for layout and exact numbers. A hook counts as the app's own when its command contains
 * kMarker, which ties install, isInstalled, uninstall and the generated command together. The last
 * test runs that command in a real shell with many writers.
 */
#include "agents/claude_hooks.h"
#include "support/child_process.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every test points the installer at private files: the real settings are never touched.
class ClaudeHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = testenv::freshDir(QStringLiteral("claude"));
        settingsPath = dir + QStringLiteral("/.claude/settings.json");
        eventsPath = dir + QStringLiteral("/data/Velmora/claude-events.jsonl");
        files = {settingsPath, eventsPath};
    }
    // Parsed from disk on each call, so it shows the latest write. A missing or invalid file gives
    // an empty object, not an error.
    QJsonObject settings() const { return QJsonDocument::fromJson(testenv::readFile(settingsPath)).object(); }
    // A missing event and one whose value is not a list both come back as an empty array.
    QJsonArray groups(const char *event) const
    {
        return settings().value(QStringLiteral("hooks")).toObject().value(QLatin1String(event)).toArray();
    }
    // Looks at the first hook of the group only. A group without hooks gives an empty command and
    // so counts as the user's.
    static bool isOurs(const QJsonValue &group)
    {
        return group.toObject()
            .value(QStringLiteral("hooks"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("command"))
            .toString()
            .contains(QLatin1String(ClaudeHooks::kMarker));
    }

    QString dir;
    QString settingsPath;
    QString eventsPath;
    ClaudeHookFiles files;
};

// Covers the shapes an installer has to get along with: an event it also uses, one it does not, an
// empty list, and a value that is no list at all.
const QByteArray kUserSettings = R"json({
  "model": "opus",
  "permissions": {"allow": ["Bash(git status)"], "deny": []},
  "hooks": {
    "Notification": [{"matcher": "", "hooks": [{"type": "command", "command": "notify-send claude"}]}],
    "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", "command": "/usr/local/bin/audit"}]}],
    "SessionStart": [],
    "Weird": "not a list"
  }
})json";

} // namespace

TEST_F(ClaudeHooksTest, InstallIntoAMissingFileWritesOnlyOurHooks)
{
    EXPECT_FALSE(ClaudeHooks::isInstalled(files));
    ASSERT_TRUE(ClaudeHooks::install(files));
    EXPECT_TRUE(ClaudeHooks::isInstalled(files));
    // There was no file before, so there is nothing to back up.
    EXPECT_FALSE(QFileInfo::exists(files.backup()));
    // Install makes the events folder too. It has to, since the command does nothing when the
    // folder is missing.
    EXPECT_TRUE(QFileInfo(eventsPath).absoluteDir().exists());

    const QJsonObject doc = settings();
    EXPECT_EQ(doc.keys(), QStringList {QStringLiteral("hooks")});
    const QJsonObject hooks = doc.value(QStringLiteral("hooks")).toObject();
    EXPECT_EQ(hooks.keys(), (QStringList {QStringLiteral("Notification"), QStringLiteral("Stop")}));
    const QJsonObject notification = groups("Notification").at(0).toObject();
    EXPECT_EQ(notification.value(QStringLiteral("matcher")).toString(),
        QStringLiteral("permission_prompt|idle_prompt|elicitation_dialog"));
    const QJsonObject hook = notification.value(QStringLiteral("hooks")).toArray().at(0).toObject();
    EXPECT_EQ(hook.value(QStringLiteral("type")).toString(), QStringLiteral("command"));
    EXPECT_EQ(hook.value(QStringLiteral("timeout")), QJsonValue(5));
    EXPECT_EQ(hook.value(QStringLiteral("command")).toString(), ClaudeHooks::command(eventsPath));
    EXPECT_FALSE(groups("Stop").at(0).toObject().contains(QStringLiteral("matcher")));

    // Pretty-printed, sorted keys, slashes unescaped.
    const QByteArray text = testenv::readFile(settingsPath);
    EXPECT_FALSE(text.contains("\\/"));
    EXPECT_TRUE(text.contains("\n    \""));
    EXPECT_LT(text.indexOf("\"command\""), text.indexOf("\"timeout\""));
    EXPECT_LT(text.indexOf("\"timeout\""), text.indexOf("\"type\""));
}

TEST_F(ClaudeHooksTest, InstallKeepsTheUsersSettingsAndIsIdempotent)
{
    testenv::writeFile(settingsPath, kUserSettings);
    ASSERT_TRUE(ClaudeHooks::install(files));
    // The backup is the file byte for byte, with the user's own spacing, not a rewritten form of
    // it.
    EXPECT_EQ(testenv::readFile(files.backup()), kUserSettings);
    // A second install must replace or keep the app's group, not add another: after both calls
    // Notification holds 2 groups, the user's and ours, and Stop holds 1.
    ASSERT_TRUE(ClaudeHooks::install(files));
    const QJsonObject doc = settings();
    EXPECT_EQ(doc.value(QStringLiteral("model")).toString(), QStringLiteral("opus"));
    EXPECT_EQ(doc.value(QStringLiteral("permissions")).toObject().value(QStringLiteral("allow")).toArray().size(), 1);
    const QJsonObject hooks = doc.value(QStringLiteral("hooks")).toObject();
    EXPECT_EQ(hooks.value(QStringLiteral("Weird")).toString(), QStringLiteral("not a list"));
    EXPECT_FALSE(hooks.contains(QStringLiteral("SessionStart"))); // an empty list is dropped
    EXPECT_EQ(hooks.value(QStringLiteral("PreToolUse")).toArray().size(), 1);
    const QJsonArray notification = groups("Notification");
    ASSERT_EQ(notification.size(), 2);
    EXPECT_FALSE(isOurs(notification.at(0))); // the user's group stays first
    EXPECT_TRUE(isOurs(notification.at(1)));
    EXPECT_EQ(groups("Stop").size(), 1);

    ASSERT_TRUE(ClaudeHooks::uninstall(files));
    EXPECT_FALSE(ClaudeHooks::isInstalled(files));
    EXPECT_EQ(groups("Notification").size(), 1);
    // Stop held nothing but our group, so the whole key goes with it instead of staying behind as
    // an empty list.
    EXPECT_FALSE(settings().value(QStringLiteral("hooks")).toObject().contains(QStringLiteral("Stop")));
    ASSERT_TRUE(ClaudeHooks::uninstall(files));
    EXPECT_EQ(groups("Notification").size(), 1);
}

TEST_F(ClaudeHooksTest, UninstallRemovesOnlyWhatIsOurs)
{
    // A user group holding a command with our marker goes with ours.
    testenv::writeFile(settingsPath, R"({"theme":"dark","hooks":{"Stop":[{"hooks":[{"type":"command",
        "command":"tee -a ~/.local/share/Velmora/claude-events.jsonl"}]}]}})");
    // The command names a path other than the test's events file, and only Stop is present. The
    // marker inside the command is enough to count as installed.
    EXPECT_TRUE(ClaudeHooks::isInstalled(files));
    ASSERT_TRUE(ClaudeHooks::uninstall(files));
    // Once its last event is gone the hooks object is removed as well, leaving just the user's
    // theme.
    EXPECT_EQ(settings().keys(), QStringList {QStringLiteral("theme")});

    // Nothing to do: no backup, no write.
    QFile::remove(files.backup());
    const QByteArray before = testenv::readFile(settingsPath);
    ASSERT_TRUE(ClaudeHooks::uninstall(files));
    EXPECT_FALSE(QFileInfo::exists(files.backup()));
    EXPECT_EQ(testenv::readFile(settingsPath), before);
    // Uninstalling without a settings file succeeds and must not create one.
    QFile::remove(settingsPath);
    ASSERT_TRUE(ClaudeHooks::uninstall(files));
    EXPECT_FALSE(QFileInfo::exists(settingsPath));
}

TEST_F(ClaudeHooksTest, AnUnparsableFileIsLeftUntouched)
{
    // The first is cut off, the second is valid JSON but not an object, and the third starts with
    // a comment, which JSON does not allow. All three must be refused with the same message.
    for (const QByteArray &bad : {QByteArray("{\"hooks\": {"), QByteArray("[1, 2]"), QByteArray("// comment\n{}")}) {
        testenv::writeFile(settingsPath, bad);
        QFile::remove(files.backup());
        const auto r = ClaudeHooks::install(files);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(),
            QStringLiteral("Couldn't read your Claude Code settings: it isn't valid JSON. Nothing was changed."));
        EXPECT_EQ(testenv::readFile(settingsPath), bad);
        EXPECT_FALSE(QFileInfo::exists(files.backup()));
        EXPECT_FALSE(ClaudeHooks::isInstalled(files));
        EXPECT_FALSE(ClaudeHooks::uninstall(files).ok());
    }
    // Blank content is treated as empty settings, not as broken ones. Unlike a missing file, it
    // does exist and is therefore backed up.
    testenv::writeFile(settingsPath, " \n\t ");
    ASSERT_TRUE(ClaudeHooks::install(files));
    EXPECT_TRUE(QFileInfo::exists(files.backup()));
}

TEST_F(ClaudeHooksTest, TheUsersMembersKeepTheirExactValuesAndTheLayoutStaysQts)
{
    // Numbers a 64-bit integer or a double would change, in the user's members and groups.
    testenv::writeFile(settingsPath, R"({"z":{"big":123456789012345678901234567890,"neg":-0.0,"keep":1.50},
        "a":[1E400,-9223372036854775809,0.1000000000000000055511151231257827],
        "hooks":{"Stop":[{"hooks":[{"type":"command","command":"say \"done\"\u0001","timeout":5.0}]}]},
        "s":"tab\there / é \ud83d\ude00"})");
    ASSERT_TRUE(ClaudeHooks::install(files));
    const QByteArray installed = testenv::readFile(settingsPath);
    // The array entries are searched with their 8 spaces of indentation, so the layout is checked
    // along with the digits. The two timeouts tell the groups apart: 5.0 is the user's, 5 is ours.
    for (const char *text : {"\"big\": 123456789012345678901234567890", "\"neg\": -0.0", "\"keep\": 1.50",
             "        1E400,", "        -9223372036854775809,", "        0.1000000000000000055511151231257827\n",
             "\"timeout\": 5.0,", "\"timeout\": 5,"})
        EXPECT_TRUE(installed.contains(text)) << text << "\n" << installed.toStdString();
    EXPECT_EQ(installed.count(ClaudeHooks::kMarker), 2) << "our group under Notification and Stop";

    ASSERT_TRUE(ClaudeHooks::uninstall(files));
    const QByteArray removed = testenv::readFile(settingsPath);
    EXPECT_TRUE(removed.contains("\"big\": 123456789012345678901234567890"));
    EXPECT_TRUE(removed.contains("\"timeout\": 5.0"));
    EXPECT_FALSE(removed.contains(ClaudeHooks::kMarker));

    // Without such numbers the file reads exactly as Qt lays a document out: sorted, indented.
    testenv::writeFile(settingsPath, kUserSettings);
    ASSERT_TRUE(ClaudeHooks::install(files));
    const QByteArray ours = testenv::readFile(settingsPath);
    // Parsing the file with Qt and writing it again must give the same bytes, which covers key
    // order, indentation and the final line feed at once.
    EXPECT_EQ(ours.toStdString(), QJsonDocument::fromJson(ours).toJson(QJsonDocument::Indented).toStdString());
}

TEST_F(ClaudeHooksTest, TheFileKeepsItsModeAndOwner)
{
    testenv::writeFile(settingsPath, kUserSettings);
    const QByteArray path = QFile::encodeName(settingsPath);
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    ASSERT_TRUE(ClaudeHooks::install(files));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    // The mask 07777 drops the file type bits that st_mode also holds, leaving the permissions to
    // compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The mode check above has already run for everyone; only the part that follows needs the
    // right to give files away.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the owner and a read-only file need root";
    // As root: another user's read-only file stays theirs and read-only.
    ASSERT_EQ(::chown(path.constData(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(path.constData(), 0444), 0);
    ASSERT_TRUE(ClaudeHooks::uninstall(files));
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // User and group ids differ, so mixing up the two would show.
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_FALSE(ClaudeHooks::isInstalled(files));
}

TEST_F(ClaudeHooksTest, ASymlinkedSettingsFileIsWrittenThroughItsLink)
{
    const QString target = dir + QStringLiteral("/dotfiles/claude-settings.json");
    testenv::writeFile(target, "{\"model\":\"sonnet\"}");
    QDir().mkpath(QFileInfo(settingsPath).absolutePath());
    ASSERT_TRUE(QFile::link(target, settingsPath));
    ASSERT_TRUE(ClaudeHooks::install(files));
    // Renaming a new file over the settings path would put a plain file in place of the link. The
    // link must survive, and the change must be found in its target, which is read directly below.
    EXPECT_TRUE(QFileInfo(settingsPath).isSymLink());
    const QJsonObject doc = QJsonDocument::fromJson(testenv::readFile(target)).object();
    EXPECT_EQ(doc.value(QStringLiteral("model")).toString(), QStringLiteral("sonnet"));
    EXPECT_TRUE(doc.contains(QStringLiteral("hooks")));
}

TEST_F(ClaudeHooksTest, TheCommandAppendsWholeLinesUnderConcurrentWriters)
{
    // comment tells whether the command must end in a shell comment carrying the marker. A path
    // ending in Velmora/claude-events.jsonl contains the marker already; for any other path the
    // comment is what lets isInstalled and uninstall recognise the command.
    struct Case
    {
        QString path;
        bool comment;
    };
    // Both kinds of quote, spaces and a dollar sign: the command has to quote the path so that the
    // shell neither splits it nor expands $HOME.
    const QString odd = dir + QStringLiteral("/it's a \"folder\" with spaces $HOME");
    const Case cases[] = {{odd + QStringLiteral("/Velmora/claude-events.jsonl"), false},
        {odd + QStringLiteral("/elsewhere/events.jsonl"), true}};
    for (const auto &c : cases) {
        const QString cmd = ClaudeHooks::command(c.path);
        EXPECT_TRUE(cmd.contains(QLatin1String(ClaudeHooks::kMarker)));
        EXPECT_EQ(cmd.endsWith(QStringLiteral("# Velmora/claude-events.jsonl")), c.comment);
        QDir().mkpath(QFileInfo(c.path).absolutePath());
        std::vector<std::unique_ptr<testenv::ChildProcess>> writers;
        const QByteArray filler(20000, 'x'); // larger than one pipe write
        // All 24 are started before the first is waited for. None sends a line feed, so the
        // command has to end each line itself.
        for (int i = 0; i < 24; ++i) {
            auto p = std::make_unique<testenv::ChildProcess>();
            p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), cmd});
            ASSERT_TRUE(p->waitForStarted());
            p->write("{\"session_id\":\"s" + QByteArray::number(i) + "\",\"pad\":\"" + filler + "\"}");
            p->closeWriteChannel();
            writers.push_back(std::move(p));
        }
        for (auto &p : writers) {
            ASSERT_TRUE(p->waitForFinished(10000));
            EXPECT_EQ(p->exitCode(), 0);
        }
        const QList<QByteArray> lines = testenv::readFile(c.path).split('\n');
        ASSERT_EQ(lines.size(), 25); // 24 lines and the empty piece after the last line feed
        QSet<QString> sessions;
        for (int i = 0; i < 24; ++i) {
            const QJsonDocument doc = QJsonDocument::fromJson(lines[i]);
            // Two writers mixing their output would leave a line that does not parse. The set of
            // session ids then shows that no event was lost or written twice.
            ASSERT_TRUE(doc.isObject()) << i;
            sessions.insert(doc.object().value(QStringLiteral("session_id")).toString());
        }
        EXPECT_EQ(sessions.size(), 24);
    }
    // A missing folder makes the hook do nothing, quietly and successfully.
    testenv::ChildProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), ClaudeHooks::command(dir + QStringLiteral("/none/x"))});
    p.write("{}");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().isEmpty());
}
