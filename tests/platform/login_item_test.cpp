/*
 * Checks how a program path gets into the Exec line of a desktop entry, how it is read back, and
 * how the autostart entry built on it is switched on, off and repointed. Encoded values go through
 * GLib as a second reader, so the encoder is not judged by its own decoder alone. The login item
 * tests point XDG_CONFIG_HOME at a fresh folder before they use an item, because the variable
 * decides where the entry lives. It is process-wide and is not put back, so a new login item test
 * must set its own.
 */
#include "platform/autostart/desktop_exec.h"
#include "platform/autostart/xdg_autostart_login_item.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Starts with a slash because it is appended straight to a config folder path.
const QString kEntry = QStringLiteral("/autostart/velmora.desktop");

// How a desktop reads the value back: GLib's key-file string rules, then its shell-style
// argument split. The program must come out as written, "%" still doubled for the field codes.
QString argv0AsADesktopReadsIt(const QString &execValue)
{
    // A minimal key file around the value, so that GLib undoes the string escapes before the shell
    // split sees them.
    const QByteArray file = "[Desktop Entry]\nExec=" + execValue.toUtf8() + "\n";
    GKeyFile *keys = g_key_file_new();
    QString out = QStringLiteral("<unreadable>");
    // A failed load, a missing value or a bad split leaves "<unreadable>", which matches no
    // expected program, so the failure shows as a plain mismatch in the caller.
    if (g_key_file_load_from_data(keys, file.constData(), gsize(file.size()), G_KEY_FILE_NONE, nullptr)) {
        // Two layers come off in turn: \\" in the file becomes \" here, and the shell split below
        // turns that into a bare quote.
        gchar *value = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
        gint argc = 0;
        gchar **argv = nullptr;
        // Exactly one argument is required: an unquoted "/opt/My Apps/velmora" would split into
        // two and must not pass.
        if (value && g_shell_parse_argv(value, &argc, &argv, nullptr) && argc == 1)
            out = QString::fromUtf8(argv[0]);
        // Both frees accept null, so they also serve when the value was missing or the split
        // failed.
        g_strfreev(argv);
        g_free(value);
    }
    g_key_file_free(keys);
    return out;
}

// The execute bit matters: a search of PATH passes over a file without it.
void makeExecutable(const QString &path)
{
    testenv::writeFile(path, "#!/bin/sh\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(DesktopExec, EncodesWhatADesktopStartsAsWritten)
{
    struct Case
    {
        const char *program;
        const char *value; // as written after "Exec="
    };
    const Case cases[] = {
        {"velmora", "velmora"},
        {"/usr/local/bin/velmora", "/usr/local/bin/velmora"},
        {"/opt/My Apps/velmora", "\"/opt/My Apps/velmora\""},
        {"/home/a/100%/velmora", "/home/a/100%%/velmora"},
        {"/opt/50% off (copy)/velmora", "\"/opt/50%% off (copy)/velmora\""},
        // Quoting escapes these four with one backslash; the string layer doubles that backslash.
        {"/opt/My \"Apps\"/velmora", "\"/opt/My \\\\\"Apps\\\\\"/velmora\""},
        {"/opt/$HOME/velmora", "\"/opt/\\\\$HOME/velmora\""},
        {"/opt/tick`/velmora", "\"/opt/tick\\\\`/velmora\""},
        {"/opt/back\\slash/velmora", "\"/opt/back\\\\\\\\slash/velmora\""},
        {"/opt/new\nline/velmora", "\"/opt/new\\nline/velmora\""},
        {"/opt/a;b&c|d/velmora", "\"/opt/a;b&c|d/velmora\""},
        {"/opt/it's~#*?<>/velmora", "\"/opt/it's~#*?<>/velmora\""},
        {"/opt/caf\xc3\xa9/velmora", "/opt/caf\xc3\xa9/velmora"},
    };
    for (const Case &c : cases) {
        const QString program = QString::fromUtf8(c.program);
        const Result<QString> value = DesktopExec::encode(program);
        ASSERT_TRUE(value.ok()) << c.program;
        EXPECT_EQ(value->toStdString(), c.value);
        // Neither GLib step touches "%", so 100% is written as 100%% and still reads 100%% here;
        // DesktopExec::program must then bring it back to a single one.
        QString doubled = program;
        doubled.replace(QLatin1Char('%'), QStringLiteral("%%"));
        EXPECT_EQ(argv0AsADesktopReadsIt(*value).toStdString(), doubled.toStdString());
        EXPECT_EQ(DesktopExec::program(*value).toStdString(), c.program);
    }
}

TEST(DesktopExec, RefusesWhatNoDesktopEntryCanStart)
{
    // The empty path, "=", and the control characters 0x07 and 0x7f are refused. A newline is not
    // among them: it has an escape and is encoded in the test above.
    for (const char *program : {"", "/opt/a=b/velmora", "/opt/bell\a/velmora", "/opt/del\x7f/velmora"}) {
        const Result<QString> value = DesktopExec::encode(QString::fromUtf8(program));
        EXPECT_FALSE(value.ok()) << program;
        EXPECT_FALSE(value.error().isEmpty()) << program;
    }
}

TEST(DesktopExec, ReadsTheProgramOfEntriesOthersWrote)
{
    // Arguments and field codes after the program are dropped and leading blanks skipped. An
    // unterminated quote gives an empty program, not the part read so far.
    const struct
    {
        const char *value;
        const char *program;
    } cases[] = {
        {"velmora --hidden %U", "velmora"},
        {"  /usr/bin/velmora", "/usr/bin/velmora"},
        {"\"/opt/My Apps/velmora\" %f", "/opt/My Apps/velmora"},
        // Escaped once only, as older versions of this app wrote it.
        {"\"/opt/My \\\"Apps\\\"/velmora\"", "/opt/My \"Apps\"/velmora"},
        {"/opt/100%%/velmora", "/opt/100%/velmora"},
        {"\"/opt/unterminated/velmora", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopExec::program(QString::fromUtf8(c.value)).toStdString(), c.program) << c.value;
}

TEST(DesktopExec, BareNameOnlyWhenPathFindsThisVeryBinary)
{
    const QString dir = testenv::freshDir(QStringLiteral("exec"));
    // Both binaries have the same file name, so comparing names cannot tell them apart; the link
    // has to be followed to the file behind it.
    const QString installed = dir + QStringLiteral("/usr/lib/velmora/velmora");
    const QString other = dir + QStringLiteral("/build/bin/velmora");
    makeExecutable(installed);
    makeExecutable(other);
    // QFile::link does not create the folder the link goes into.
    QDir().mkpath(dir + QStringLiteral("/usr/bin"));
    const QString linked = dir + QStringLiteral("/usr/bin/velmora");
    ASSERT_TRUE(QFile::link(installed, linked));

    const QString name = QStringLiteral("velmora");
    EXPECT_EQ(DesktopExec::command(name, installed, linked).toStdString(), "velmora"); // PATH finds a link to it
    EXPECT_EQ(DesktopExec::command(name, installed, installed).toStdString(), "velmora");
    EXPECT_EQ(DesktopExec::command(name, other, linked), other); // PATH finds another install
    EXPECT_EQ(DesktopExec::command(name, other, QString()), other); // not on PATH
}

TEST(XdgAutostartLoginItem, WritesAndRemovesTheDesktopEntry)
{
    const QString config = testenv::freshDir(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    // One path with a space, quotes and a percent sign, so quoting, both escape layers and the
    // doubling are seen together in the written line.
    XdgAutostartLoginItem item(QStringLiteral("/opt/My \"Apps\" 100%/velmora"));
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.setEnabled(true).ok());
    EXPECT_TRUE(item.isEnabled());
    const QByteArray entry = testenv::readFile(config + kEntry);
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/My \\\\\"Apps\\\\\" 100%%/velmora\"\n")) << entry.constData();
    ASSERT_TRUE(item.setEnabled(false).ok());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(false).ok()); // already off
}

TEST(XdgAutostartLoginItem, HiddenEntryCountsAsOffAndAFailureIsReported)
{
    const QString config = testenv::freshDir(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    // The file exists here, so its presence alone must not count as enabled.
    testenv::writeFile(config + kEntry, "[Desktop Entry]\nHidden=true\n");
    XdgAutostartLoginItem item;
    EXPECT_FALSE(item.isEnabled());
    // The autostart folder is a file: enabling must fail with a message, not claim success.
    const QString blocked = testenv::freshDir(QStringLiteral("blocked"));
    testenv::writeFile(blocked + QStringLiteral("/autostart"), "file");
    // The item made above is used again on purpose: it has to look the folder up at each call. Had
    // it kept the first one, enabling would succeed there.
    qputenv("XDG_CONFIG_HOME", blocked.toUtf8());
    const Result<> r = item.setEnabled(true);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error().isEmpty());
    EXPECT_FALSE(item.isEnabled());
    // A path the entry cannot hold is refused before anything is written.
    const QString config2 = testenv::freshDir(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config2.toUtf8());
    XdgAutostartLoginItem unwritable(QStringLiteral("/opt/a=b/velmora"));
    EXPECT_FALSE(unwritable.setEnabled(true).ok());
    EXPECT_FALSE(QFileInfo::exists(config2 + kEntry));
}

TEST(XdgAutostartLoginItem, AFifoInPlaceOfTheEntryNeitherBlocksNorCounts)
{
    const QString config = testenv::freshDir(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    QDir().mkpath(config + QStringLiteral("/autostart"));
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(config + kEntry).constData(), 0600), 0);
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/velmora"));
    EXPECT_FALSE(item.isEnabled());
    const Result<bool> retargeted = item.retargetIfStale();
    // Nothing to repoint is a success holding false, not an error.
    ASSERT_TRUE(retargeted.ok());
    EXPECT_FALSE(*retargeted);
}

TEST(XdgAutostartLoginItem, RetargetsOnlyAnEnabledEntryWhoseProgramIsGone)
{
    const QString dir = testenv::freshDir(QStringLiteral("programs"));
    const QString present = dir + QStringLiteral("/My \"Apps\"/velmora");
    makeExecutable(present);
    makeExecutable(dir + QStringLiteral("/onpath/velmora-old"));
    const QByteArray gone = (dir + QStringLiteral("/cleaned-build/bin/velmora")).toUtf8();
    const QByteArray path = qgetenv("PATH");
    // PATH is cut down to one folder, so velmora-old is found and velmora-gone cannot be, whatever
    // the machine has installed.
    qputenv("PATH", (dir + QStringLiteral("/onpath")).toUtf8());
    // A guard, because a failing ASSERT returns early and would leave the later tests with the
    // reduced PATH.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

    // Has an Exec line in a second group as well, which must survive: the replacement stays within
    // [Desktop Entry].
    const QByteArray customised = "# mine\n[Desktop Entry]\nType=Application\nName=Velmora\nExec=\"" + gone
        + "\"\nX-GNOME-Autostart-Delay=5\n\n[Desktop Action extra]\nExec=keep me\n";
    // An empty `after` also means the call must return false. With no Exec line to replace, one is
    // put in directly below the group header.
    const struct
    {
        const char *what;
        QByteArray entry; // empty: no file
        QByteArray after; // empty: unchanged
    } cases[] = {
        {"program gone, other lines kept", customised,
            "# mine\n[Desktop Entry]\nType=Application\nName=Velmora\nExec=/new/velmora\n"
            "X-GNOME-Autostart-Delay=5\n\n[Desktop Action extra]\nExec=keep me\n"},
        {"program present (escaped once, as older runs wrote it)",
            "[Desktop Entry]\nExec=\"" + dir.toUtf8() + "/My \\\"Apps\\\"/velmora\"\n", {}},
        {"bare name on PATH", "[Desktop Entry]\nExec=velmora-old\n", {}},
        {"bare name nowhere on PATH", "[Desktop Entry]\nExec=velmora-gone\n", "[Desktop Entry]\nExec=/new/velmora\n"},
        {"no Exec line", "[Desktop Entry]\nName=Velmora\n", "[Desktop Entry]\nExec=/new/velmora\nName=Velmora\n"},
        {"launch at login off (Hidden)", "[Desktop Entry]\nExec=" + gone + "\nHidden=true\n", {}},
        {"no entry", {}, {}},
    };
    for (const auto &c : cases) {
        const QString config = testenv::freshDir(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        if (!c.entry.isEmpty())
            testenv::writeFile(config + kEntry, c.entry);
        XdgAutostartLoginItem item(QStringLiteral("/new/velmora"));
        const Result<bool> retargeted = item.retargetIfStale();
        ASSERT_TRUE(retargeted.ok()) << c.what << ": " << retargeted.error().toStdString();
        // The result tells whether the entry was rewritten: true for the missing program, the bare
        // name not on PATH and the absent Exec line, false for the other four.
        EXPECT_EQ(*retargeted, !c.after.isEmpty()) << c.what;
        // With no entry, launch at login was never switched on, so repointing must not create one.
        if (c.entry.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(config + kEntry)) << c.what;
            continue;
        }
        const QByteArray now = testenv::readFile(config + kEntry);
        // Compared as whole text, so a lost comment, blank line or changed order fails too.
        EXPECT_EQ(now.toStdString(), (c.after.isEmpty() ? c.entry : c.after).toStdString()) << c.what;
    }
}
