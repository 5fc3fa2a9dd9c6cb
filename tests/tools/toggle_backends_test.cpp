// The quick toggles' desktop back-ends at their boundary: stand-in tools on an injected search
// path record their exact arguments, and the Trash rules run over a fixture tree.
#include "platform/dbus/session_bus.h"
#include "platform/toggles/mute_backend.h"
#include "platform/toggles/screenshot_backend.h"
#include "platform/toggles/setting_flag_backend.h"
#include "platform/toggles/trash_emptier.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Readable failures: the lists as text.
void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

// A folder of stand-in tools. Each logs "name args… [LC_ALL=…]" to calls.log and then runs body.
class FakeTools
{
public:
    // A fresh folder per object, so calls.log starts empty and no tools are left from an earlier
    // case.
    FakeTools()
        : m_dir(testenv::freshDir(QStringLiteral("tools")))
    { }
    // Adding a name a second time replaces the script, which lets a test turn a working tool into
    // a failing one.
    void add(const QString &name, const QString &body = QStringLiteral("exit 0"))
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        // The call is logged before the body runs, so a tool that exits with an error is recorded
        // too. LC_ALL appears only when it is set, and sed trims the blanks left when it is not.
        // All three values go in through one arg() call, so a percent sign in the body is not
        // replaced again.
        testenv::writeFile(path,
            QStringLiteral(
                "#!/bin/sh\necho \"%1 $* ${LC_ALL:+LC_ALL=$LC_ALL}\" | sed 's/ *$//' >> '%2/calls.log'\n%3\n")
                .arg(name, m_dir, body)
                .toUtf8());
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    [[nodiscard]] CommandRunner runner() const { return CommandRunner({m_dir}); }
    // One entry per call, in the order they were logged. Skipping empty parts drops the piece
    // after the last newline.
    [[nodiscard]] QStringList calls() const
    {
        return QString::fromUtf8(testenv::readFile(m_dir + QStringLiteral("/calls.log")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString m_dir;
};

// Runs the event loop until the back-end answers, for up to 20 s. An answer given before start
// returns works as well, since the optional is already filled when the wait begins. After a
// timeout the caller gets a failed outcome and can go on with its checks.
ToggleOutcome waitFor(const std::function<void(ToggleBackend::Done)> &start)
{
    std::optional<ToggleOutcome> outcome;
    start([&](const ToggleOutcome &o) { outcome = o; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    return outcome.value_or(ToggleOutcome::failed(QStringLiteral("no answer")));
}

std::optional<bool> readState(ToggleBackend &backend)
{
    // The outer optional says whether an answer came, the inner one whether the state is known.
    // One level could not tell an unknown state from a missing answer.
    std::optional<std::optional<bool>> state;
    backend.readState([&](std::optional<bool> on) { state = on; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.has_value(); }, 20000));
    return state.value_or(std::nullopt);
}

} // namespace

TEST(MuteBackend, ExplicitOnAndOffThroughTheFirstMixerThatWorks)
{
    const struct
    {
        const char *name;
        const char *wpctl; // body, or nullptr when missing
        const char *pactl;
        // The wanted state is passed as 1 or 0, never as a toggle, so the result does not depend
        // on what the mixer had before.
        bool on;
        bool ok;
        // The whole list is compared, so the first row also proves that pactl is not run once
        // wpctl has worked. The 'wpctl fails' row expects both calls in that order.
        QStringList calls;
    } cases[] = {
        {"wpctl", "exit 0", "exit 0", true, true, {"wpctl set-mute @DEFAULT_AUDIO_SINK@ 1"}},
        {"wpctl off", "exit 0", nullptr, false, true, {"wpctl set-mute @DEFAULT_AUDIO_SINK@ 0"}},
        {"pactl in C locale", nullptr, "exit 0", true, true, {"pactl set-sink-mute @DEFAULT_SINK@ 1 LC_ALL=C"}},
        {"wpctl fails, pactl takes over", "exit 1", "exit 0", false, true,
            {"wpctl set-mute @DEFAULT_AUDIO_SINK@ 0", "pactl set-sink-mute @DEFAULT_SINK@ 0 LC_ALL=C"}},
        {"both fail", "exit 1", "echo 'Connection failure' >&2; exit 1", true, false,
            {"wpctl set-mute @DEFAULT_AUDIO_SINK@ 1", "pactl set-sink-mute @DEFAULT_SINK@ 1 LC_ALL=C"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTools tools;
        // A null body means the tool is not installed at all, which is another way to reach pactl
        // than a wpctl that runs and fails.
        if (c.wpctl)
            tools.add(QStringLiteral("wpctl"), QString::fromUtf8(c.wpctl));
        if (c.pactl)
            tools.add(QStringLiteral("pactl"), QString::fromUtf8(c.pactl));
        MuteBackend mute(tools.runner());
        // One mixer is enough to be available. Whether it works shows only when it is run, so the
        // row where both fail is available too.
        EXPECT_TRUE(mute.isAvailable());
        const ToggleOutcome outcome = waitFor([&](auto done) { mute.setOn(c.on, done); });
        EXPECT_EQ(outcome.isFailure(), !c.ok) << outcome.detail.toStdString();
        EXPECT_EQ(tools.calls(), c.calls);
        if (!c.ok) {
            // The text reported is what pactl, the last tool tried, wrote to its error output.
            EXPECT_TRUE(outcome.detail.contains(QStringLiteral("Connection failure"))) << outcome.detail.toStdString();
        }
    }
    FakeTools none;
    EXPECT_FALSE(MuteBackend(none.runner()).isAvailable());
}

TEST(MuteBackend, ReadsTheMixersAnswer)
{
    EXPECT_EQ(MuteBackend::parseWpctl("Volume: 0.40 [MUTED]\n"), true);
    EXPECT_EQ(MuteBackend::parseWpctl("Volume: 0.40\n"), false);
    // An answer that is not understood gives no state. Taking it for false would show sound as on
    // without knowing.
    EXPECT_EQ(MuteBackend::parseWpctl("Connection failed\n"), std::nullopt);
    EXPECT_EQ(MuteBackend::parsePactl("Mute: yes\n"), true);
    EXPECT_EQ(MuteBackend::parsePactl("Mute: no\n"), false);
    // A translated answer cannot be read, which is why pactl is called with LC_ALL=C.
    EXPECT_EQ(MuteBackend::parsePactl("Stummschalten: ja\n"), std::nullopt);

    FakeTools tools;
    tools.add(QStringLiteral("wpctl"), QStringLiteral("echo 'not running' >&2; exit 1"));
    tools.add(QStringLiteral("pactl"), QStringLiteral("echo 'Mute: yes'"));
    // Reading falls back in the same way as writing: wpctl exits with 1, so the state comes from
    // pactl.
    MuteBackend mute(tools.runner());
    EXPECT_EQ(readState(mute), true);
}

TEST(SettingFlagBackend, UsesTheFirstSettingThisDesktopHas)
{
    FakeTools tools;
    // A desktop with the file chooser's GTK 3 schema and Xfce's desktop, but no dash extension.
    tools.add(QStringLiteral("gsettings"), QStringLiteral(R"(case "$1 $2" in
  "get org.gtk.Settings.FileChooser") echo false ;;
  "set org.gtk.Settings.FileChooser") exit 0 ;;
  *) echo "No such schema “$2”" >&2; exit 1 ;;
esac)"));
    // The arguments are -c channel -p property, so the property is $4, and a write has -s as $5. A
    // read prints 0, a write prints nothing, and any other property fails as an unknown one does.
    tools.add(QStringLiteral("xfconf-query"), QStringLiteral(R"(case "$4" in
  /desktop-icons/style) [ "$5" = -s ] || echo 0 ;;
  *) echo "Property \"$4\" does not exist on channel \"$2\"." >&2; exit 1 ;;
esac)"));

    SettingFlagBackend hidden(SettingFlagBackend::hiddenFilesStores(), tools.runner());
    SettingFlagBackend icons(SettingFlagBackend::desktopIconsStores(), tools.runner());
    SettingFlagBackend dock(SettingFlagBackend::dockAutohideStores(), tools.runner());
    EXPECT_FALSE(hidden.isAvailable()); // not before the desktop answered
    // Probing answers later through the event loop, so availability has to be waited for.
    for (auto *b : {&hidden, &icons, &dock})
        b->probe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hidden.isAvailable() && icons.isAvailable(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tools.calls().size() >= 4; }, 20000)); // every probe answered
    // Unavailable is also the state before any answer, so this says something only after the wait
    // above.
    EXPECT_FALSE(dock.isAvailable());
    EXPECT_EQ(readState(hidden), false);
    EXPECT_EQ(readState(icons), true); // style 0: no icons shown

    // Marks the end of the probe and read calls, so that the checks below look at the writes
    // alone.
    const int before = int(tools.calls().size());
    EXPECT_FALSE(waitFor([&](auto done) { hidden.setOn(true, done); }).isFailure());
    EXPECT_FALSE(waitFor([&](auto done) { icons.setOn(false, done); }).isFailure());
    // The GTK 4 copy follows, best effort: it fails here and the toggle still worked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools.calls().size() >= before + 3; }, 20000));
    // The GTK 4 copy can be logged before or after the Xfce write, so the lines are looked up
    // without regard to order. The three expected are one for each toggle and the copy.
    const QStringList writes = tools.calls().mid(before);
    EXPECT_TRUE(writes.contains(QStringLiteral("gsettings set org.gtk.Settings.FileChooser show-hidden true")));
    EXPECT_TRUE(writes.contains(QStringLiteral("gsettings set org.gtk.gtk4.Settings.FileChooser show-hidden true")));
    // The flag means hidden icons, so switching it off writes style 2, while style 0 was read as
    // on.
    EXPECT_TRUE(writes.contains(QStringLiteral("xfconf-query -c xfce4-desktop -p /desktop-icons/style -s 2")));

    // A write the desktop refuses is a failure.
    tools.add(QStringLiteral("gsettings"), QStringLiteral("echo 'dconf: not writable' >&2; exit 1"));
    // The back-end was found available earlier and still uses gsettings, which now refuses
    // everything. The failure therefore has to come from the write itself, with the tool's own
    // error text.
    const ToggleOutcome refused = waitFor([&](auto done) { hidden.setOn(false, done); });
    EXPECT_TRUE(refused.isFailure());
    EXPECT_TRUE(refused.detail.contains(QStringLiteral("not writable")));
}

// A fixture tree of trash folders under root, named with the user's id for "%1".
class TrashTree
{
public:
    TrashTree()
        : root(testenv::freshDir(QStringLiteral("trash")))
    { }
    // Puts the user's id in for %1, so with id 1000 usb/.Trash-%1 becomes usb/.Trash-1000 under
    // root. The replacement works on a copy, and the caller's text stays as it is.
    [[nodiscard]] QString path(const QString &rel) const
    {
        return root + u'/' + QString(rel).replace(QLatin1String("%1"), QString::number(uid));
    }
    void touch(const QString &rel) const { testenv::writeFile(path(rel), "x"); }
    void mkdir(const QString &rel) const { QDir().mkpath(path(rel)); }
    // Both ends are resolved inside the tree, so the link holds an absolute path and works from
    // any folder.
    void link(const QString &target, const QString &rel) const { ASSERT_TRUE(QFile::link(path(target), path(rel))); }
    // QFileInfo::exists follows links and calls a dangling one missing. The second test finds the
    // link itself, so a link that should be gone cannot pass merely because its target is.
    [[nodiscard]] bool exists(const QString &rel) const
    {
        return QFileInfo(path(rel)).exists() || QFileInfo(path(rel)).isSymLink();
    }
    // Uses the system call because Qt's permission flags have no sticky bit, and because an
    // explicit chmod is not narrowed by the umask.
    void chmod(const QString &rel, mode_t mode) const
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path(rel)).constData(), mode), 0);
    }
    // Hands a folder to another user (only root can).
    void giveAway(const QString &rel) const
    {
        // Changes the owner of the named folder only, not of what lies in it. Any id other than
        // the user's will do.
        ASSERT_EQ(::chown(QFile::encodeName(path(rel)).constData(), uid + 4242, uid + 4242), 0);
    }
    // Empties the trashes for the given volume roots and returns the folders that still count as
    // the user's trash afterwards. It is a list of what was recognised, not of what was deleted.
    [[nodiscard]] QStringList emptied(const QStringList &tops) const
    {
        QStringList volumes;
        for (const QString &top : tops)
            volumes << path(top);
        // The home trash, a function naming the volume roots, and the user's id. The function
        // keeps its own copy of the list.
        const TrashEmptier::Places places {path(QStringLiteral("home/Trash")), [volumes] { return volumes; }, uid};
        TrashEmptier trash(places);
        // There is no file to write to here, so the first argument of trigger stays empty.
        const ToggleOutcome outcome = waitFor([&](auto done) { trash.trigger({}, done); });
        EXPECT_FALSE(outcome.isFailure()) << outcome.detail.toStdString();
        return TrashEmptier::trashFolders(places);
    }

    const QString root;
    const uint uid = ::getuid();
};

TEST(TrashEmptier, EmptiesEveryTrashOfTheUserAndFollowsNoLink)
{
    const TrashTree t;
    t.touch(QStringLiteral("home/Trash/files/a.txt"));
    t.touch(QStringLiteral("home/Trash/files/folder/deep/b.txt"));
    t.touch(QStringLiteral("home/Trash/info/a.txt.trashinfo"));
    t.touch(QStringLiteral("home/Trash/directorysizes"));
    // A link inside the trash to a folder outside: the link goes, its target stays.
    t.touch(QStringLiteral("outside/keep.txt"));
    // The link stands among the deleted items, so a delete that followed it would take
    // outside/keep.txt along.
    t.link(QStringLiteral("outside"), QStringLiteral("home/Trash/files/link"));
    // Volume trash: $top/.Trash-uid and a sticky $top/.Trash/uid.
    t.touch(QStringLiteral("usb/.Trash-%1/files/c.txt"));
    t.touch(QStringLiteral("usb/.Trash/%1/files/d.txt"));
    // Sticky and writable for everyone, as a shared .Trash has to be before the folder with the
    // user's id in it is accepted.
    t.chmod(QStringLiteral("usb/.Trash"), 01777);
    // Not sticky: not a trash of ours. Another user's trash by its name ("0" and the user's id is
    // another id): not ours either.
    t.touch(QStringLiteral("disk/.Trash/%1/files/e.txt"));
    // For id 1000 the name ends in 01000, which is the same number when parsed. The name has to be
    // compared as text.
    t.touch(QStringLiteral("disk/.Trash-0%1/files/f.txt"));
    // A .Trash-uid that is a link to elsewhere is left alone.
    t.touch(QStringLiteral("elsewhere/files/g.txt"));
    t.mkdir(QStringLiteral("linked"));
    t.link(QStringLiteral("elsewhere"), QStringLiteral("linked/.Trash-%1"));

    const QStringList tops {QStringLiteral("usb"), QStringLiteral("disk"), QStringLiteral("linked")};
    // The home trash comes first, then for each volume the shared .Trash before .Trash-uid. disk
    // and linked add nothing, and the emptied folders are still listed because they themselves
    // stay.
    EXPECT_EQ(t.emptied(tops),
        (QStringList {t.path(QStringLiteral("home/Trash")), t.path(QStringLiteral("usb/.Trash/%1")),
            t.path(QStringLiteral("usb/.Trash-%1"))}));

    // A whole subfolder goes with its contents, and so do the info entry and the directorysizes
    // file, not only what lies directly in files.
    for (const char *gone : {"home/Trash/files/a.txt", "home/Trash/files/folder", "home/Trash/info/a.txt.trashinfo",
             "home/Trash/directorysizes", "home/Trash/files/link", "usb/.Trash-%1/files/c.txt",
             "usb/.Trash/%1/files/d.txt"})
        EXPECT_FALSE(t.exists(QString::fromUtf8(gone))) << gone;
    // The files and info folders of the home trash survive empty; the other entries were never
    // part of a trash that counts.
    for (const char *kept : {"home/Trash/files", "home/Trash/info", "outside/keep.txt", "disk/.Trash/%1/files/e.txt",
             "disk/.Trash-0%1/files/f.txt", "elsewhere/files/g.txt"})
        EXPECT_TRUE(t.exists(QString::fromUtf8(kept))) << kept;

    // Nothing to delete is not a failure.
    (void)t.emptied(tops);
}

TEST(TrashEmptier, ATrashThatIsALinkOrAnotherUsersIsLeftAlone)
{
    const TrashTree t;
    t.touch(QStringLiteral("elsewhere/files/keep.txt"));
    // Links planted where a trash is looked for, under a sticky shared .Trash and beside it.
    t.mkdir(QStringLiteral("planted/.Trash"));
    // The sticky bit is set so that the link below is the sole reason to refuse this trash.
    t.chmod(QStringLiteral("planted/.Trash"), 01777);
    t.link(QStringLiteral("elsewhere"), QStringLiteral("planted/.Trash/%1"));
    // A shared .Trash that is itself a link to a sticky folder holding the user's trash.
    t.touch(QStringLiteral("sticky/%1/files/kept.txt"));
    // The target passes the sticky test, so looking through the link would accept it. The check
    // has to see that .Trash itself is a link.
    t.chmod(QStringLiteral("sticky"), 01777);
    t.mkdir(QStringLiteral("linkedshared"));
    t.link(QStringLiteral("sticky"), QStringLiteral("linkedshared/.Trash"));
    // The files folder of a real trash is a link out of it.
    t.mkdir(QStringLiteral("filelink/.Trash-%1"));
    // Here the trash folder is real and the user's own, and the link sits one level deeper, where
    // recognising the trash does not catch it.
    t.link(QStringLiteral("elsewhere/files"), QStringLiteral("filelink/.Trash-%1/files"));
    QStringList tops {QStringLiteral("planted"), QStringLiteral("linkedshared"), QStringLiteral("filelink")};

    // Folders of the right names that belong to someone else.
    const bool root = ::geteuid() == 0;
    // Giving a folder away needs root, so these cases are added only then; the link cases run for
    // any user.
    if (root) {
        t.touch(QStringLiteral("foreign/.Trash/%1/files/theirs.txt"));
        t.chmod(QStringLiteral("foreign/.Trash"), 01777);
        // The file inside keeps its owner, so it is the owner of the trash folder that has to
        // decide.
        t.giveAway(QStringLiteral("foreign/.Trash/%1"));
        t.touch(QStringLiteral("foreign/.Trash-%1/files/theirs.txt"));
        t.giveAway(QStringLiteral("foreign/.Trash-%1"));
        t.touch(QStringLiteral("home/Trash/files/theirs.txt"));
        t.giveAway(QStringLiteral("home/Trash"));
        tops << QStringLiteral("foreign");
    }

    // filelink has a real trash and is listed, though nothing behind its files link may go. The
    // home trash is missing in both runs: without root it was not created, and with root it
    // belongs to someone else.
    EXPECT_EQ(t.emptied(tops), QStringList {t.path(QStringLiteral("filelink/.Trash-%1"))});
    for (const char *kept : {"elsewhere/files/keep.txt", "sticky/%1/files/kept.txt"})
        EXPECT_TRUE(t.exists(QString::fromUtf8(kept))) << kept;
    // The link stays in place as well; it is neither followed nor removed.
    EXPECT_TRUE(QFileInfo(t.path(QStringLiteral("filelink/.Trash-%1/files"))).isSymLink());
    // Skipping leaves the test at this point, so it comes after the link checks, which have run by
    // then.
    if (!root)
        GTEST_SKIP() << "only root can give a folder to another user";
    for (const char *kept :
        {"foreign/.Trash/%1/files/theirs.txt", "foreign/.Trash-%1/files/theirs.txt", "home/Trash/files/theirs.txt"})
        EXPECT_TRUE(t.exists(QString::fromUtf8(kept))) << kept;
}

TEST(ScreenshotBackend, TheDesktopsToolCapturesAndACancelIsNoFailure)
{
    const QString desktop = testenv::freshDir(QStringLiteral("Desktop"));
    const QString target = desktop + QStringLiteral("/Screenshot 2026-12-08 at 07.40.12.png");
    // When the name is taken, a space and a 2 go before the extension.
    const QString next = desktop + QStringLiteral("/Screenshot 2026-12-08 at 07.40.12 2.png");
    const struct
    {
        const char *name;
        const char *tool;
        // For maim and scrot the arguments are -s and a file, so $2 is the file the body writes.
        const char *body;
        bool toFile;
        // Both maim rows that fail exit with 1, so its error text must separate a cancel from a
        // breakdown. gnome-screenshot exits with 0 when given up, and there the missing file is
        // the sign.
        ToggleOutcome::Kind kind;
        const char *call; // up to the file the tool writes, which is its own
        const char *there = nullptr; // a file of the user's at the target's name
    } cases[] = {
        {"maim saves", "maim", R"(printf 'png' > "$2")", true, ToggleOutcome::Kind::done, "maim -s "},
        {"the name is taken: the next free one, the user's file untouched", "maim", R"(printf 'png' > "$2")", true,
            ToggleOutcome::Kind::done, "maim -s ", "the user's"},
        {"maim cancelled", "maim", "echo 'Selection was cancelled by keystroke or right-click.' >&2; exit 1", true,
            ToggleOutcome::Kind::cancelled, "maim -s "},
        {"maim broken", "maim", "echo 'Failed to open display' >&2; exit 1", true, ToggleOutcome::Kind::failed,
            "maim -s "},
        {"scrot to the clipboard through a file", "scrot", R"(printf 'png' > "$2")", false, ToggleOutcome::Kind::done,
            "scrot -s "},
        {"gnome-screenshot fills the clipboard itself", "gnome-screenshot", "exit 0", false, ToggleOutcome::Kind::done,
            "gnome-screenshot -a -c"},
        {"gnome-screenshot given up: no file", "gnome-screenshot", "exit 0", true, ToggleOutcome::Kind::cancelled,
            "gnome-screenshot -a -f "},
    };
    SessionBus noBus {QDBusConnection(QStringLiteral("no bus"))};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one folder and one target, so what an earlier row left would change the
        // name the next one gets.
        QFile::remove(target);
        QFile::remove(next);
        if (c.there)
            testenv::writeFile(target, c.there);
        FakeTools tools;
        tools.add(QString::fromUtf8(c.tool), QString::fromUtf8(c.body));
        QStringList clipboard;
        // Stands in for the clipboard. It keeps the contents of the file, not its path, since the
        // file need not outlive the call.
        ScreenshotBackend capture(tools.runner(), noBus, [&](const QString &file) {
            clipboard << QString::fromUtf8(testenv::readFile(file));
            return true;
        });
        ASSERT_TRUE(capture.isAvailable());
        // A null path asks for the clipboard instead of a file.
        const ToggleOutcome outcome = waitFor([&](auto done) { capture.trigger(c.toFile ? target : QString(), done); });
        EXPECT_EQ(outcome.kind, c.kind) << outcome.detail.toStdString();
        // One call exactly: a cancelled or failed capture must not lead to a second one.
        ASSERT_EQ(tools.calls().size(), 1);
        // The tool writes a file of its own, never the target.
        const QString call = tools.calls().first();
        EXPECT_TRUE(call.startsWith(QString::fromUtf8(c.call))) << call.toStdString();
        // Since the tool never gets the target's name, it cannot overwrite a file that stands
        // there, even when it is started on a name already taken.
        EXPECT_FALSE(call.contains(target)) << call.toStdString();
        if (c.toFile && c.kind == ToggleOutcome::Kind::done) {
            EXPECT_EQ(testenv::readFile(c.there ? next : target), QByteArray("png"));
        }
        if (c.there) {
            EXPECT_EQ(testenv::readFile(target), QByteArray(c.there));
        }
        // After a cancel, a failure or a capture for the clipboard nothing may appear at the
        // target, not even an empty file. A file placed there beforehand would still have to
        // exist.
        if (c.kind != ToggleOutcome::Kind::done || !c.toFile) {
            EXPECT_EQ(QFileInfo::exists(target), c.there != nullptr);
        }
        // gnome-screenshot fills the clipboard on its own, so only the scrot row passes its
        // picture through the callback.
        if (!c.toFile && QString::fromUtf8(c.tool) == QStringLiteral("scrot")) {
            EXPECT_EQ(clipboard, QStringList {QStringLiteral("png")});
        }
    }
    FakeTools none;
    // With neither a tool nor a bus there is no way left to capture.
    EXPECT_FALSE(ScreenshotBackend(none.runner(), noBus, nullptr).isAvailable());
}
