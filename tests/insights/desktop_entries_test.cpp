/*
 * Writes small desktop files into fresh folders, builds DesktopEntries over them and checks which
 * entry match() picks for a window's names. The folders are passed as a list whose order decides
 * between files of the same name. A clock moved by hand stands behind the lookups, so the
 * once-a-minute rereading can be tested without waiting.
 */
#include "platform/activity/desktop_entries.h"

#include "platform/clock/manual_clock.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// The body continues the [Desktop Entry] group, so its keys belong there until it opens a group of
// its own. Nothing else here makes applications/ or a subfolder named in the file, so writeFile
// has to.
void entry(const QString &dir, const QString &file, const QByteArray &body)
{
    testenv::writeFile(dir + QStringLiteral("/applications/") + file, "[Desktop Entry]\nType=Application\n" + body);
}

} // namespace

// Which entry a window maps to, by its application id, class parts and program.
TEST(DesktopEntries, MatchesWindowsToEntries)
{
    const QString user = testenv::freshDir(QStringLiteral("entries-user"));
    const QString system = testenv::freshDir(QStringLiteral("entries-system"));
    entry(system, QStringLiteral("org.gnome.TextEditor.desktop"),
        "Name=Text Editor\nIcon=org.gnome.TextEditor\n"
        "Exec=gnome-text-editor %U\n");
    entry(system, QStringLiteral("code.desktop"), "Name=Code\nStartupWMClass=Code\nExec=/usr/share/code/code\n");
    // The subfolder becomes part of the id, kde-konsole, so the class "konsole" does not equal it
    // and the program in Exec has to give the match.
    entry(system, QStringLiteral("kde/konsole.desktop"), "Name=Konsole\nExec=konsole\n");
    entry(system, QStringLiteral("hidden.desktop"), "Name=Hidden\nHidden=true\n");
    entry(system, QStringLiteral("firefox.desktop"), "Name=System Firefox\n");
    // The action group has a Name too; the expected "My Firefox" shows that it must not replace
    // the entry's own.
    entry(user, QStringLiteral("firefox.desktop"), "Name=My Firefox\n[Desktop Action new]\nName=New Window\n");
    // Quotes in Name are plain text and stay; in Exec they hold together a path with a space in
    // it.
    entry(system, QStringLiteral("tool.desktop"), "Name=\"Quoted\" Tool\nExec=\"/opt/my tool/tool\" --x\n");

    ManualClock clock;
    DesktopEntries entries(clock, {user, system});
    struct Case
    {
        const char *appId, *instance, *cls, *program;
        const char *expectedId; // nullptr: none
        const char *expectedName;
    };
    const Case cases[] = {
        {"org.gnome.TextEditor", "gnome-text-editor", "Gnome-text-editor", "", "org.gnome.TextEditor", "Text Editor"},
        {"", "code", "Code", "", "code", "Code"}, // StartupWMClass
        {"", "Navigator", "firefox", "", "firefox", "My Firefox"}, // id = class; user folder first
        {"", "konsole", "konsole", "konsole", "kde-konsole", "Konsole"}, // program against Exec
        {"", "", "", "gnome-text-editor", "org.gnome.TextEditor", "Text Editor"},
        {"", "", "", "tool", "tool", "\"Quoted\" Tool"},
        {"", "hidden", "Hidden", "", nullptr, nullptr},
        {"", "xeyes", "XEyes", "xeyes", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cls);
        const auto e = entries.match(QString::fromLatin1(c.appId), QString::fromLatin1(c.instance),
            QString::fromLatin1(c.cls), QString::fromLatin1(c.program));
        if (!c.expectedId) {
            EXPECT_FALSE(e);
            continue;
        }
        // Stops the test on an empty result, which the lines below would dereference.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->id, QString::fromLatin1(c.expectedId));
        EXPECT_EQ(e->name, QString::fromLatin1(c.expectedName));
    }
    const auto editor = DesktopEntries::read(system + QStringLiteral("/applications/org.gnome.TextEditor.desktop"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->iconName, QStringLiteral("org.gnome.TextEditor"));
}

// A window no entry names makes the folders be read again, at most once a minute by the clock:
// an application installed meanwhile is named then, not before.
TEST(DesktopEntries, AnUnknownWindowReadsTheFoldersAgainOnceAMinute)
{
    const QString dir = testenv::freshDir(QStringLiteral("entries-late"));
    entry(dir, QStringLiteral("known.desktop"), "Name=Known\n");
    ManualClock clock;
    DesktopEntries entries(clock, {dir});
    const auto late = [&] { return entries.match(QStringLiteral("late.app"), {}, {}, {}); };
    EXPECT_TRUE(entries.match(QStringLiteral("known"), {}, {}, {}));
    EXPECT_FALSE(late());
    entry(dir, QStringLiteral("late.app.desktop"), "Name=Late\n");
    clock.advance(59'000);
    EXPECT_FALSE(late()) << "read again within the minute";
    // 59'000 + 1'000 ms is exactly a minute, which is enough. The miss at 59 seconds must not
    // start the wait over.
    clock.advance(1'000);
    ASSERT_TRUE(late());
    EXPECT_EQ(late()->name, QStringLiteral("Late"));
}
