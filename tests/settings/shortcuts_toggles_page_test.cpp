// The Shortcuts page with its recorder and the Toggles page, offscreen, against in-memory grabs,
// stand-in toggle back-ends and a memory settings store.
#include "components/animation.h"
#include "components/text_line.h"
#include "core/app_settings.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/hotkeys/fake_global_keys.h"
#include "platform/toggles/fake_toggle_backend.h"
#include "settings/ui/shortcuts_page.h"
#include "settings/ui/toggles_page.h"
#include "support/wait_until.h"
#include "tools/quick_toggles.h"
#include "tools/tool_shortcuts.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Drives two settings pages with real clicks and key presses, then compares what the widgets show
// with what the store holds and, for shortcuts, with what the fake keyboard has grabbed. Both
// fixtures create their page late: a test first arranges settings, combinations or back-ends, and
// then page() or build() shows the result. From then on test and page share the same objects, so a
// tool switched on or a back-end turning up must reach the open page without a rebuild. Layout is
// checked by mapping widgets into one coordinate system, and dimming by reading drawn pixels.
constexpr quint32 kCtrlAlt = KeyMask::ctrl | KeyMask::alt;
// Each combination is a key code, a modifier mask and the text shown on the button. The code is
// the lowercase letter although the tests press Qt::Key_K, so a recorded key must be translated to
// this form to compare equal.
const KeyCombo ctrlAltK {'k', kCtrlAlt, QStringLiteral("Ctrl+Alt+K")};
const KeyCombo ctrlAltP {'p', kCtrlAlt, QStringLiteral("Ctrl+Alt+P")};
const KeyCombo ctrlAltN {'n', kCtrlAlt, QStringLiteral("Ctrl+Alt+N")};

class ShortcutsPageTest : public ::testing::Test
{
protected:
    // The switch is static and outlives the fixture, so TearDown has to turn it back. The tests
    // look at visibility and geometry right after a click, with no wait in between.
    void SetUp() override { Anim::setDisabled(true); }
    void TearDown() override { Anim::setDisabled(false); }

    // A shown page, as the settings window holds it.
    ShortcutsSettingsView &page()
    {
        // Built on the first call only, so whatever a test stores or switches off before that call
        // is already in place when the page reads it. Later calls return the same page, which
        // keeps references and row pointers usable across calls.
        if (!m_page) {
            shortcuts.registerAll();
            m_page = std::make_unique<ShortcutsSettingsView>(settings, shortcuts);
            m_page->resize(640, 520);
            m_page->show();
        }
        return *m_page;
    }
    ShortcutRecorder *recorder(const ShortcutTarget &target)
    {
        // A target can have no row, for example a switched-off tool without a combination. The
        // null is passed on so that record() can report it as a failed assertion.
        ShortcutRow *row = page().row(target);
        return row ? row->recorder() : nullptr;
    }
    // Starts recording on the target's row and presses one key.
    void record(const ShortcutTarget &target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // An ASSERT here ends only this helper, not the test that called it, so the caller's own
        // checks still run afterwards.
        ShortcutRecorder *r = recorder(target);
        ASSERT_NE(r, nullptr);
        // A recorder refuses some keys and goes on recording. The click is skipped then, so a
        // second call tries another key within the same recording.
        if (!r->isRecording())
            r->button()->click();
        ASSERT_TRUE(r->isRecording());
        QTest::keyClick(r->button(), Qt::Key(key), modifiers);
    }

    // Declaration order matters: settings and shortcuts are built from the store, login item and
    // keys above them, and the page, declared last, is destroyed first while everything it refers
    // to still exists.
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    FakeGlobalKeys keys;
    ToolShortcuts shortcuts {store, keys};
    std::unique_ptr<ShortcutsSettingsView> m_page;
};

TEST_F(ShortcutsPageTest, NotchAndEnabledToolsInRailOrderWithNothingStored)
{
    // Switched off before the page is built. With no combination stored for it, the calculator
    // must be missing altogether, not listed among the disabled tools.
    settings.setEnabled(Tab::calc, false);
    ShortcutsSettingsView &p = page();
    QList<ShortcutTarget> expected;
    for (Tab tab : settings.orderedEnabledTabs())
        expected << ShortcutTarget {tab};
    EXPECT_EQ(p.toolTargets(), expected);
    EXPECT_EQ(p.row(ShortcutTarget {Tab::calc}), nullptr);
    EXPECT_FALSE(p.disabledSection()->isVisible());
    EXPECT_FALSE(p.unavailableNote()->isVisible());

    // Rows stack top to bottom without overlapping; every button reads Record, none is taken,
    // and each button is at least 110 wide at the trailing edge of its row.
    QList<ShortcutRow *> rows {p.row(ShortcutTarget::notch())};
    for (const ShortcutTarget &t : expected)
        rows << p.row(t);
    // Starting at -1 lets the first row sit at y 0. QRect::bottom() is top + height - 1, so rows
    // may touch: one covering 0 to 39 has bottom 39, and the next may start at 40.
    int lastBottom = -1;
    for (ShortcutRow *row : rows) {
        const QRect r(row->mapTo(&p, QPoint()), row->size());
        EXPECT_GT(r.top(), lastBottom) << qPrintable(row->objectName());
        lastBottom = r.bottom();
        EXPECT_EQ(row->recorder()->button()->text(), QStringLiteral("Record"));
        EXPECT_GE(row->recorder()->button()->width(), ShortcutRecorder::kMinimumButtonWidth);
        const QRect button(row->recorder()->button()->mapTo(row, QPoint()), row->recorder()->button()->size());
        // QRect::right() is left + width - 1, so a button flush with the edge of a 600 wide row
        // ends at 599. The bound of 598 leaves one pixel of slack.
        EXPECT_GE(button.right(), row->width() - 2) << qPrintable(row->objectName());
        EXPECT_FALSE(row->warning()->isVisible());
        EXPECT_EQ(row->title()->shownLines(), QStringList {row->title()->text()}) << "short titles are not cut";
    }
    EXPECT_EQ(p.row(ShortcutTarget::notch())->title()->text(), QStringLiteral("Open the notch"));
    EXPECT_EQ(p.row(ShortcutTarget {Tab::focus})->title()->text(), QStringLiteral("Pomodoro"));

    // Switching a tool back on gives it its row in rail order.
    settings.setEnabled(Tab::calc, true);
    // The open page has to follow the settings change by itself; nothing here rebuilds it.
    EXPECT_NE(p.row(ShortcutTarget {Tab::calc}), nullptr);
    EXPECT_EQ(p.toolTargets().indexOf(ShortcutTarget {Tab::calc}), settings.orderedEnabledTabs().indexOf(Tab::calc));
}

// One key pressed while a row records, with what it leaves stored and shown.
TEST_F(ShortcutsPageTest, KeyTable)
{
    // An empty note also means that the note label must be hidden. The calculator starts each case
    // without a combination, so nullopt means nothing was stored for it, while for focus, which
    // starts with Ctrl+Alt+P, nullopt means the key was cleared.
    struct Case
    {
        const char *name;
        ShortcutTarget row;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<KeyCombo> storedAfter; // the row's combination afterwards
        const char *note;
        bool stillRecording;
    };
    const ShortcutTarget notch = ShortcutTarget::notch();
    const ShortcutTarget focus {Tab::focus};
    const ShortcutTarget calc {Tab::calc};
    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // Backspace, Delete and Escape keep their meaning with Ctrl held, although Ctrl plus another
    // key would count as a combination. F6 is accepted bare, whereas a letter needs Ctrl, Alt or
    // Super; Shift alone does not do.
    const Case cases[] = {
        {"ctrl alt k stores", calc, Qt::Key_K, ctrlAlt, ctrlAltK, "", false},
        {"k alone needs a modifier", calc, Qt::Key_K, Qt::NoModifier, std::nullopt, "Add Ctrl, Alt or Super", true},
        {"shift is not enough", calc, Qt::Key_K, Qt::ShiftModifier, std::nullopt, "Add Ctrl, Alt or Super", true},
        {"f6 alone stores", calc, Qt::Key_F6, Qt::NoModifier, KeyCombo {0xffc3, 0, QStringLiteral("F6")}, "", false},
        {"super shift page down", calc, Qt::Key_PageDown, Qt::MetaModifier | Qt::ShiftModifier,
            KeyCombo {0xff56, KeyMask::super | KeyMask::shift, QStringLiteral("Shift+Super+Page Down")}, "", false},
        {"a modifier on its own waits", calc, Qt::Key_Control, Qt::ControlModifier, std::nullopt, "", true},
        {"backspace clears", focus, Qt::Key_Backspace, Qt::NoModifier, std::nullopt, "", false},
        {"ctrl backspace clears", focus, Qt::Key_Backspace, Qt::ControlModifier, std::nullopt, "", false},
        {"delete clears", focus, Qt::Key_Delete, Qt::NoModifier, std::nullopt, "", false},
        {"escape cancels", focus, Qt::Key_Escape, Qt::NoModifier, ctrlAltP, "", false},
        {"ctrl escape cancels", focus, Qt::Key_Escape, Qt::ControlModifier, ctrlAltP, "", false},
        {"the tool's key on the notch", notch, Qt::Key_P, ctrlAlt, ctrlAltN, "Already used by Pomodoro", true},
        {"the notch's key on a tool", calc, Qt::Key_N, ctrlAlt, std::nullopt, "Already used by the notch", true},
        {"the row's own key again", focus, Qt::Key_P, ctrlAlt, ctrlAltP, "", false},
        {"a switched-off tool's key", calc, Qt::Key_M, ctrlAlt, std::nullopt, "Already used by Music", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Focus holds Ctrl+Alt+P, the notch Ctrl+Alt+N, and Music, switched off, Ctrl+Alt+M.
        MemoryDefaultsStore caseStore;
        // Store, settings and grabs are new for each case, so a key stored by one row of the table
        // cannot cause a conflict in the next.
        FakeLoginItem caseLogin;
        AppSettings caseSettings {caseStore, caseLogin};
        caseSettings.setEnabled(Tab::music, false);
        FakeGlobalKeys caseKeys;
        ToolShortcuts caseShortcuts {caseStore, caseKeys};
        caseShortcuts.set(ctrlAltP, focus);
        caseShortcuts.set(ctrlAltN, notch);
        // Music is already switched off here, yet it still holds its combination. That is what
        // lets the last case expect a conflict with a tool that has no place in the rail.
        caseShortcuts.set(KeyCombo {'m', kCtrlAlt, QStringLiteral("Ctrl+Alt+M")}, ShortcutTarget {Tab::music});
        const QJsonValue storedBefore = caseStore.value(ToolShortcuts::defaultsKey);
        ShortcutsSettingsView p(caseSettings, caseShortcuts);
        p.resize(640, 520);
        p.show();
        ShortcutRecorder *r = p.row(c.row)->recorder();
        r->button()->click();
        QTest::keyClick(r->button(), Qt::Key(c.key), c.modifiers);

        EXPECT_EQ(caseShortcuts.combo(c.row), c.storedAfter);
        EXPECT_EQ(r->isRecording(), c.stillRecording);
        EXPECT_EQ(r->note(), QString::fromUtf8(c.note));
        EXPECT_EQ(r->noteLabel()->isVisible(), *c.note != '\0');
        // Three texts are possible: the prompt while recording, the combination once one is held,
        // or Record when there is none. Escape on focus brings back Ctrl+Alt+P, and Backspace on
        // it leaves Record.
        EXPECT_EQ(r->button()->text(),
            c.stillRecording ? ShortcutRecorder::kRecordingText
                             : (c.storedAfter ? c.storedAfter->display : QStringLiteral("Record")));
        // A refused or cancelled key must leave the whole stored value as it was, not just this
        // row's entry.
        if (c.stillRecording || c.key == Qt::Key_Escape) {
            EXPECT_EQ(caseStore.value(ToolShortcuts::defaultsKey), storedBefore) << "nothing stored";
        } else {
            // QJsonObject::value() gives Undefined for a missing key, so a cleared combination
            // must have its entry removed; a stored null or empty object would fail. Pressing the
            // row's own key again also lands here and must leave the same entry.
            EXPECT_EQ(caseStore.value(ToolShortcuts::defaultsKey).toObject().value(c.row.key()),
                c.storedAfter ? QJsonValue(c.storedAfter->toJson()) : QJsonValue(QJsonValue::Undefined));
        }
        // Whatever happened, grabs are all back once recording ends.
        if (!c.stillRecording) {
            // Recording drops the grabs, so the count shows whether they returned. After "ctrl alt
            // k stores" there are the three combinations set above plus the new one, hence four
            // grabs.
            EXPECT_EQ(caseKeys.grabCount(), caseShortcuts.combos().size());
        }
    }
}

TEST_F(ShortcutsPageTest, ConflictNoteStaysAfterEscapeAndGoesWithTheNextStartOrAStore)
{
    // The notch holds Ctrl+Alt+K, so the same keys on the calculator are refused and the recorder
    // stays open. Only the Escape below ends that recording.
    shortcuts.set(ctrlAltK, ShortcutTarget::notch());
    const ShortcutTarget calc {Tab::calc};
    record(calc, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    ShortcutRecorder *r = recorder(calc);
    EXPECT_EQ(r->note(), QStringLiteral("Already used by the notch"));
    QTest::keyClick(r->button(), Qt::Key_Escape);
    EXPECT_FALSE(r->isRecording());
    EXPECT_TRUE(r->noteLabel()->isVisible()) << "the message stays under the button";
    EXPECT_EQ(r->button()->text(), QStringLiteral("Record"));
    r->button()->click();
    EXPECT_FALSE(r->noteLabel()->isVisible()) << "a new recording starts clean";

    // A conflict, then an accepted key: the stale message goes with the store.
    QTest::keyClick(r->button(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(r->noteLabel()->isVisible());
    // Accepted in the same recording that just refused K: a conflict does not force the user to
    // click the button again.
    QTest::keyClick(r->button(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(r->isRecording());
    EXPECT_EQ(r->button()->text(), QStringLiteral("Ctrl+Alt+J"));
    EXPECT_FALSE(r->noteLabel()->isVisible());
    EXPECT_TRUE(r->note().isEmpty());

    // And the same with a clear.
    record(calc, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // The calculator holds Ctrl+Alt+J by now. The Backspace that follows therefore has two things
    // to remove, the conflict note and the stored combination.
    EXPECT_FALSE(r->note().isEmpty());
    QTest::keyClick(r->button(), Qt::Key_Backspace);
    EXPECT_TRUE(r->note().isEmpty());
    EXPECT_EQ(shortcuts.combo(calc), std::nullopt);
}

TEST_F(ShortcutsPageTest, RecordingTakesEveryKeyAndLetsGoOfTheGrabsUntilItEnds)
{
    shortcuts.set(ctrlAltK, ShortcutTarget::notch());
    // The test makes its own window instead of using page(), because it needs a text field beside
    // the page. Keys sent to that field show whether the recorder also takes presses aimed at
    // another widget.
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    column->addWidget(field);
    auto *p = new ShortcutsSettingsView(settings, shortcuts, &window);
    column->addWidget(p);
    window.resize(640, 600);
    window.show();
    ASSERT_TRUE(keys.isGrabbed('k', kCtrlAlt));

    ShortcutRecorder *r = p->row(ShortcutTarget {Tab::calc})->recorder();
    r->button()->click();
    EXPECT_EQ(keys.grabCount(), 0) << "the app's own keys must reach the recorder";
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_B, Qt::ShiftModifier);
    EXPECT_TRUE(field->text().isEmpty()) << "every key press goes to the recorder";
    EXPECT_EQ(r->note(), ShortcutRecorder::kNeedsModifierText);

    // Another recorder takes over: the first stops, and there is still no grab.
    ShortcutRecorder *other = p->row(ShortcutTarget::notch())->recorder();
    // The handover is the delicate moment: stopping the first recorder gives grabs back, and
    // starting the second must drop them. Done in the wrong order, Ctrl+Alt+K would be grabbed
    // while the second one records.
    other->button()->click();
    EXPECT_FALSE(r->isRecording());
    EXPECT_TRUE(other->isRecording());
    EXPECT_EQ(keys.grabCount(), 0);

    // Leaving the app ends it too: its keys must work from the other app.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    // Emitting the signal by hand only runs what is connected to it; the application's real state
    // does not change. The page therefore has to act on the signal's argument or arrival.
    EXPECT_FALSE(other->isRecording());
    EXPECT_TRUE(keys.isGrabbed('k', kCtrlAlt));
    other->button()->click();
    EXPECT_EQ(keys.grabCount(), 0);

    // Hiding the page (another settings page) ends the recording: keys reach the app again.
    p->hide();
    EXPECT_FALSE(other->isRecording());
    EXPECT_TRUE(keys.isGrabbed('k', kCtrlAlt));
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    // Recording on the notch was cut short twice, by leaving the app and by hiding the page.
    // Neither may touch the combination it had before.
    EXPECT_EQ(shortcuts.combo(ShortcutTarget::notch()), ctrlAltK);
}

TEST_F(ShortcutsPageTest, SwitchedOffToolsWithAKeyAreListedAndCanBeCleared)
{
    const ShortcutTarget calc {Tab::calc};
    const ShortcutTarget stats {Tab::stats};
    shortcuts.set(ctrlAltK, calc);
    shortcuts.set(ctrlAltP, stats);
    ShortcutsSettingsView &p = page();
    EXPECT_FALSE(p.disabledSection()->isVisible());

    // Statistics are switched off first and the calculator second, the reverse of the order
    // expected below, so a list kept in switch-off order would fail.
    settings.setEnabled(Tab::stats, false);
    settings.setEnabled(Tab::calc, false);
    EXPECT_FALSE(p.toolTargets().contains(calc));
    // Rail order: the calculator comes before the statistics.
    EXPECT_EQ(p.disabledTargets(), (QList<ShortcutTarget> {calc, stats}));
    EXPECT_TRUE(p.disabledSection()->isVisible());
    EXPECT_EQ(p.row(calc)->recorder()->button()->text(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_TRUE(keys.isGrabbed('k', kCtrlAlt)) << "registration is unchanged";

    // Cleared from its row under "Disabled tools": the row goes once the key press is over.
    record(calc, Qt::Key_Delete);
    EXPECT_EQ(shortcuts.combo(calc), std::nullopt);
    EXPECT_FALSE(keys.isGrabbed('k', kCtrlAlt));
    EXPECT_EQ(p.disabledTargets(), QList<ShortcutTarget> {stats});
    // The row contains the button that is still handling the Delete key, so it cannot be destroyed
    // on the spot. It has already left disabledTargets(), but the widget itself, found by the
    // target's key as object name, goes only once events are processed, hence the wait.
    ASSERT_TRUE(testenv::eventuallyEq([&] { return p.findChildren<ShortcutRow *>(calc.key()).size(); }, 0));

    record(stats, Qt::Key_Backspace);
    EXPECT_TRUE(p.disabledTargets().isEmpty());
    EXPECT_FALSE(p.disabledSection()->isVisible());
    EXPECT_TRUE(shortcuts.combos().isEmpty());
}

TEST_F(ShortcutsPageTest, TakenByAnotherAppUntilAKeyThatWorks)
{
    // The fake refuses to grab any key code in this set. It is filled before the recording, so the
    // refusal comes at the moment the combination is stored.
    keys.taken.insert('k');
    const ShortcutTarget calc {Tab::calc};
    record(calc, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    ShortcutRow *row = page().row(calc);
    EXPECT_EQ(shortcuts.combo(calc), ctrlAltK) << "stored although refused";
    EXPECT_TRUE(row->warning()->isVisible());
    EXPECT_EQ(row->warning()->text(), QStringLiteral("Taken by another app"));
    EXPECT_FALSE(page().row(ShortcutTarget::notch())->warning()->isVisible());
    // The warning sits between the title and the recorder.
    EXPECT_LT(row->title()->geometry().right(), row->warning()->geometry().left());
    EXPECT_LT(row->warning()->geometry().right(), row->recorder()->geometry().left());

    // L is not in the taken set, so its grab succeeds. The row pointer from above is used again,
    // which relies on the page keeping the row when its combination changes.
    record(calc, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(row->warning()->isVisible());
}

TEST_F(ShortcutsPageTest, WithoutGlobalKeysThePageSaysWhyInsteadOfBlamingOtherApps)
{
    // Set before the page exists, so the note has to be right from the first showing. The notch's
    // combination is not grabbed either, but its row must not carry the warning about another app.
    keys.supported = false;
    shortcuts.set(ctrlAltK, ShortcutTarget::notch());
    ShortcutsSettingsView &p = page();
    EXPECT_TRUE(p.unavailableNote()->isVisible());
    EXPECT_EQ(p.unavailableNote()->text(), keys.unsupportedReason());
    EXPECT_GT(p.unavailableNote()->height(), 0);
    EXPECT_LT(p.unavailableNote()->mapTo(&p, QPoint()).y(), p.row(ShortcutTarget::notch())->mapTo(&p, QPoint()).y());
    EXPECT_FALSE(p.row(ShortcutTarget::notch())->warning()->isVisible());
    // Recording still stores, for a later session that can grab.
    record(ShortcutTarget {Tab::calc}, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(shortcuts.combo(ShortcutTarget {Tab::calc}).has_value());
}

TEST_F(ShortcutsPageTest, NarrowRowsCutTheTitleNotTheCombination)
{
    const KeyCombo longest {0xff56, KeyMask::all, QStringLiteral("Ctrl+Alt+Shift+Super+Page Down")};
    shortcuts.set(longest, ShortcutTarget {Tab::support});
    ShortcutsSettingsView &p = page();
    // The page was laid out at 640 first. Processing events lets the narrower layout settle before
    // any width is read.
    p.resize(400, 520);
    QCoreApplication::processEvents();
    ShortcutRow *row = p.row(ShortcutTarget {Tab::support});
    QPushButton *button = row->recorder()->button();
    EXPECT_EQ(button->text(), longest.display);
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(longest.display));
    const QStringList shown = row->title()->shownLines();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("…"))) << qPrintable(shown.first());
    // chopped(1) drops the ellipsis, and the rest must be a beginning of the full title: "Support
    // & F…" leaves "Support & F", which passes.
    EXPECT_TRUE(QStringLiteral("Support & Feedback").startsWith(shown.first().chopped(1)));
    EXPECT_LE(row->recorder()->geometry().right(), row->width());
}

// --- Toggles ---------------------------------------------------------------------------------

class TogglesPageTest : public ::testing::Test
{
protected:
    // The test keeps its pointers to the fakes, so it can change a back-end before build() or
    // while the page is open.
    void SetUp() override
    {
        for (QuickToggle t : QuickToggleNames::all())
            backends.insert(t, new FakeToggleBackend(true));
    }
    void build()
    {
        // A QHash of FakeToggleBackend pointers does not convert to one of ToggleBackend pointers,
        // so the entries are copied over one by one.
        QHash<QuickToggle, ToggleBackend *> owned;
        for (auto it = backends.cbegin(); it != backends.cend(); ++it)
            owned.insert(it.key(), it.value());
        // The page works on *toggles, so toggles has to exist first. The members are declared in
        // the same order, which destroys the page before the object it refers to.
        toggles = std::make_unique<QuickToggles>(QuickToggles::Dependencies {owned, clock, nullptr, QString()});
        page = std::make_unique<TogglesSettingsView>(settings, *toggles);
        page->resize(640, 900);
        page->show();
    }
    [[nodiscard]] QStringList storedRaw() const
    {
        // Reads the store directly, so it shows what was saved and not what the settings object
        // reports. A missing value and a saved empty list both come back as an empty list.
        QStringList out;
        for (const QJsonValue &v : store.value(QStringLiteral("visibleToggles")).toArray())
            out << v.toString();
        return out;
    }
    [[nodiscard]] QStringList rawOf(const QList<QuickToggle> &list) const
    {
        QStringList out;
        for (QuickToggle t : list)
            out << QuickToggleNames::rawValue(t);
        return out;
    }

    QHash<QuickToggle, FakeToggleBackend *> backends;
    ManualClock clock;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    std::unique_ptr<QuickToggles> toggles;
    std::unique_ptr<TogglesSettingsView> page;
};

TEST_F(TogglesPageTest, DefaultsShowTenOnAndTheOtherTwoDisabled)
{
    build();
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("10 of 10 chosen. They appear five to a row."));
    int lastBottom = -1;
    for (QuickToggle t : QuickToggleNames::all()) {
        const QString raw = QuickToggleNames::rawValue(t);
        QWidget *row = page->row(t);
        ASSERT_TRUE(row->isVisible()) << qPrintable(raw);
        // Declaration order, top to bottom, each row tall enough for its title and blurb.
        const QRect r(row->mapTo(page->widget(), QPoint()), row->size());
        EXPECT_GT(r.top(), lastBottom) << qPrintable(raw);
        lastBottom = r.bottom();
        auto *blurb = row->findChild<QLabel *>(QStringLiteral("blurb"));
        ASSERT_NE(blurb, nullptr);
        EXPECT_EQ(blurb->text(), QuickToggles::blurb(t));
        // Each row carries its toggle's icon, drawn.
        auto *symbol = row->findChild<QLabel *>(QStringLiteral("symbol"));
        ASSERT_NE(symbol, nullptr) << qPrintable(raw);
        // Counts pixels that are more than half opaque. A missing pixmap gives an image of height
        // 0, the loops do not run and ink stays 0, so the check below fails as it should.
        const QImage icon = symbol->pixmap().toImage();
        int ink = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                ink += qAlpha(icon.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(ink, 20) << "no icon: " << qPrintable(raw);
        EXPECT_GE(blurb->height(), blurb->heightForWidth(blurb->width())) << "blurb clipped: " << qPrintable(raw);
        const bool isDefault = QuickToggleNames::defaultVisible().contains(t);
        EXPECT_EQ(page->toggle(t)->isChecked(), isDefault) << qPrintable(raw);
        // With ten chosen the limit is reached: a chosen toggle stays clickable so it can be
        // dropped, while the other two cannot be added.
        EXPECT_EQ(page->toggle(t)->isEnabled(), isDefault) << qPrintable(raw);
    }
    EXPECT_GT(page->resetButton()->mapTo(page->widget(), QPoint()).y(), lastBottom);
}

TEST_F(TogglesPageTest, ChoosingAppendsDroppingFreesAndResetRestoresTheOrder)
{
    build();
    QCheckBox *dark = page->toggle(QuickToggle::darkMode);
    QCheckBox *toFile = page->toggle(QuickToggle::screenshotToFile);
    QCheckBox *dock = page->toggle(QuickToggle::dockAutohide);
    // Dropping one of ten frees a single place, but both unchosen toggles become available for it.
    // Whichever takes it locks the other again, and darkMode as well.
    dark->click();
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("9 of 10 chosen. They appear five to a row."));
    EXPECT_TRUE(toFile->isEnabled());
    EXPECT_TRUE(dock->isEnabled());
    toFile->click();
    EXPECT_TRUE(toFile->isChecked());
    EXPECT_FALSE(dock->isEnabled()) << "full again";
    EXPECT_FALSE(dark->isEnabled());

    // Forced past the limit: ignored.
    page->choose(QuickToggle::dockAutohide);
    // choose() is called directly, past the disabled check box, so the limit has to hold in the
    // page or the settings and not only in the widget.
    EXPECT_EQ(settings.visibleToggles().size(), 10);
    EXPECT_FALSE(settings.visibleToggles().contains(QuickToggle::dockAutohide));

    // darkMode off and on again goes from first to last.
    toFile->click();
    dark->click();
    // Dropping screenshotToFile leaves nine, and darkMode is added as the tenth at the end.
    // keepAwake, second in the defaults, has moved up to first.
    EXPECT_EQ(settings.visibleToggles().last(), QuickToggle::darkMode);
    EXPECT_EQ(storedRaw().first(), QStringLiteral("keepAwake"));
    EXPECT_EQ(storedRaw().last(), QStringLiteral("darkMode"));

    page->resetButton()->click();
    EXPECT_EQ(storedRaw(), rawOf(QuickToggleNames::defaultVisible()));
    EXPECT_EQ(storedRaw().mid(0, 2), (QStringList {QStringLiteral("darkMode"), QStringLiteral("keepAwake")}));

    // Every switch off: an empty choice, "0 of 10".
    for (QuickToggle t : QuickToggleNames::defaultVisible())
        page->toggle(t)->click();
    // An empty choice must stay empty and not fall back to the defaults. storedRaw() would also be
    // empty if nothing were saved, so the count line is checked too.
    EXPECT_TRUE(storedRaw().isEmpty());
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("0 of 10 chosen. They appear five to a row."));
}

// How far the most contrasting pixel of w stands from the page's ground (0 to 765): dimmed
// text stands out less.
int contrast(QWidget &page, const QWidget &w)
{
    // The page must be an ancestor of w, as mapTo() requires. The ground colour is taken from w's
    // own top left pixel, which works as long as no text is drawn there. Black on white gives 3 ×
    // 255 = 765, and a grey of 128 on white gives 3 × 127 = 381.
    const QImage image = page.grab().toImage();
    const QRect r(w.mapTo(&page, QPoint()), w.size());
    const QColor ground = image.pixelColor(r.topLeft() + QPoint(0, 0));
    int most = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            most = std::max(most,
                std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                    + std::abs(c.blue() - ground.blue()));
        }
    return most;
}

TEST_F(TogglesPageTest, UnavailableTogglesAreListedDimmedWithWhyAndKeepTheirStoredPlace)
{
    backends.value(QuickToggle::mute)->setAvailable(false);
    backends.value(QuickToggle::mute)->whyUnavailable = QStringLiteral("needs wpctl or pactl");
    backends.value(QuickToggle::lockScreen)->setAvailable(false);
    backends.value(QuickToggle::lockScreen)->whyUnavailable = QStringLiteral("no screen locker found");
    build();
    QApplication::processEvents();
    const struct
    {
        QuickToggle toggle;
        const char *reason;
    } dimmed[] = {{QuickToggle::mute, "needs wpctl or pactl"}, {QuickToggle::lockScreen, "no screen locker found"}};
    QWidget &shown = *page;
    // Saves a picture only when the variable is set; the checks do not depend on it.
    if (qEnvironmentVariableIsSet("VELMORA_SHOTS_DIR"))
        shown.grab().save(qEnvironmentVariable("VELMORA_SHOTS_DIR") + QStringLiteral("/toggles-page-unavailable.png"));
    const int availableTitle = contrast(shown, *page->row(QuickToggle::darkMode)->findChild<QLabel *>("title"));
    for (const auto &d : dimmed) {
        SCOPED_TRACE(d.reason);
        QWidget *row = page->row(d.toggle);
        ASSERT_TRUE(row->isVisible()) << "listed";
        EXPECT_FALSE(row->isEnabled());
        // Both toggles are among the defaults and so are stored as chosen. The check box shows
        // whether the toggle is in effect, which is why it is off here.
        EXPECT_FALSE(page->toggle(d.toggle)->isChecked()) << "chosen, but it can't work here";
        EXPECT_TRUE(page->reason(d.toggle)->isVisible());
        EXPECT_EQ(page->reason(d.toggle)->text(), QString::fromLatin1(d.reason));
        EXPECT_FALSE(page->blurb(d.toggle)->isVisible()) << "the reason stands in its place";
        // Under the title, inside the row, and the title drawn dimmer than an available one's.
        const QLabel *title = row->findChild<QLabel *>("title");
        EXPECT_GE(page->reason(d.toggle)->mapTo(row, QPoint()).y(), title->mapTo(row, QPoint()).y() + title->height());
        EXPECT_LE(page->reason(d.toggle)->mapTo(row, QPoint()).y() + page->reason(d.toggle)->height(), row->height());
        // The dimmed title must stay under three quarters of the available one: against 600 it has
        // to be below 450. If the available title were not drawn at all the limit would be 0 and
        // the check would fail.
        EXPECT_LT(contrast(shown, *title), availableTitle * 3 / 4);
    }
    // Eight of the ten defaults can work: the count says so, and two more can be chosen.
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("8 of 10 chosen. They appear five to a row."));
    QCheckBox *toFile = page->toggle(QuickToggle::screenshotToFile);
    // Ten names are stored, yet there is room, because the limit counts only toggles that can
    // work: ten less mute and lockScreen is eight.
    EXPECT_TRUE(toFile->isEnabled());
    toFile->click();
    page->choose(QuickToggle::mute); // a dimmed one cannot be chosen anyway
    page->toggle(QuickToggle::darkMode)->click();
    QStringList expected = rawOf(QuickToggleNames::defaultVisible());
    expected.removeAll(QStringLiteral("darkMode"));
    expected << QStringLiteral("screenshotToFile");
    // Ten defaults less darkMode plus screenshotToFile makes ten stored names again, two of them
    // unavailable. Saving a change must carry those two along, or they would be lost while their
    // back-end is away.
    EXPECT_EQ(storedRaw(), expected) << "mute and lockScreen keep their places";

    // A back-end that turns up later lights its row, already on.
    backends.value(QuickToggle::mute)->setAvailable(true);
    EXPECT_TRUE(page->row(QuickToggle::mute)->isEnabled());
    EXPECT_TRUE(page->toggle(QuickToggle::mute)->isChecked());
    EXPECT_TRUE(page->blurb(QuickToggle::mute)->isVisible());
    EXPECT_FALSE(page->reason(QuickToggle::mute)->isVisible());
    // Of the ten stored names only lockScreen still cannot work, so nine count as chosen. Mute
    // needed no new click, because its stored place was kept.
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("9 of 10 chosen. They appear five to a row."));
}

} // namespace
