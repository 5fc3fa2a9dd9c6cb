// Recording rules, storage and registration of the global shortcuts, against in-memory grabs.
#include "core/debug_log.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/hotkeys/fake_global_keys.h"
#include "support/test_env.h"
#include "tools/tool_shortcuts.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// For plain ASCII letters the X keysym equals the character code, so this is 107, the keyCode used
// in the JSON samples below.
constexpr quint32 kK = 'k';
// 4096 for ctrl plus 2048 for alt, 6144 together.
constexpr quint32 kCtrlAlt = KeyMask::ctrl | KeyMask::alt;

// Builds a key press by hand. An empty text stands for a key that types nothing; name is what X
// calls the key.
KeyPress press(quint32 keysym, quint32 modifiers, QString text = {}, QString name = {})
{
    return KeyPress {keysym, modifiers, std::move(text), std::move(name)};
}

// The debug log of one test, read back after a flush.
class LogCapture
{
public:
    // The log's destination is global to the process, so a test declares its LogCapture before the
    // Rig: whatever is logged while the shortcuts load then lands in this file.
    LogCapture()
        : m_path(testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log"))
    {
        DebugLog::configureForTesting(m_path);
    }
    // Ends the redirection, or later tests would go on writing to this test's file.
    ~LogCapture() { DebugLog::configureForTesting(std::nullopt); }
    [[nodiscard]] QStringList lines() const
    {
        // Lines may still be buffered, so they are flushed before the file is read.
        DebugLog::flush();
        QStringList out;
        // Keeps what follows the first space, so "<time> shortcuts: fired notch" becomes
        // "shortcuts: fired notch" and tests can compare whole lines.
        for (const QString &line :
            QString::fromUtf8(testenv::readFile(m_path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << line.section(QLatin1Char(' '), 1); // drop the time
        return out;
    }

private:
    QString m_path;
};

// A table of key presses and what recording makes of them. Ctrl, alt or super makes a key legal,
// shift alone doesn't, and function keys up to F15 need no modifier.
TEST(KeyComboRecording, RulesMaskAndDisplay)
{
    struct Case
    {
        const char *what;
        KeyPress press;
        // No value means the press is refused. Otherwise the display text lists the modifiers in
        // the order Ctrl, Alt, Shift, Super and then the key. X names are made readable: "KP_1"
        // gives "Keypad 1", "Scroll_Lock" gives "Scroll Lock", and "XF86AudioPlay" loses its
        // prefix.
        std::optional<KeyCombo> expected;
    };
    // The masks are written as plain sums, since they are what gets stored: ctrl 4096, alt 2048,
    // shift 512 and super 256. All four make 6912, without shift 6400, and ctrl with shift 4608. A
    // changed KeyMask value would make saved shortcuts mean other keys, and this table would fail.
    const Case cases[] = {
        {"bare letter", press(kK, 0, QStringLiteral("k")), std::nullopt},
        {"shift with a letter", press(kK, KeyMask::shift, QStringLiteral("k")), std::nullopt},
        {"bare F5", press(0xffc2, 0), KeyCombo {0xffc2, 0, QStringLiteral("F5")}},
        {"bare F15", press(0xffcc, 0), KeyCombo {0xffcc, 0, QStringLiteral("F15")}},
        {"bare F16 is no function key", press(0xffcd, 0), std::nullopt},
        {"all four with K", press(kK, KeyMask::all, QStringLiteral("k")),
            KeyCombo {kK, 6912, QStringLiteral("Ctrl+Alt+Shift+Super+K")}},
        {"ctrl alt super K", press(kK, KeyMask::ctrl | KeyMask::alt | KeyMask::super, QStringLiteral("k")),
            KeyCombo {kK, 6400, QStringLiteral("Ctrl+Alt+Super+K")}},
        {"super space", press(Keysym::space, KeyMask::super, QStringLiteral(" ")),
            KeyCombo {Keysym::space, 256, QStringLiteral("Super+Space")}},
        {"alt left", press(Keysym::left, KeyMask::alt), KeyCombo {Keysym::left, 2048, QStringLiteral("Alt+Left")}},
        {"ctrl page down", press(Keysym::pageDown, KeyMask::ctrl),
            KeyCombo {Keysym::pageDown, 4096, QStringLiteral("Ctrl+Page Down")}},
        {"shift alone does not make a special key legal", press(Keysym::returnKey, KeyMask::shift), std::nullopt},
        {"ctrl shift F2 keeps shift", press(0xffbf, KeyMask::ctrl | KeyMask::shift),
            KeyCombo {0xffbf, 4608, QStringLiteral("Ctrl+Shift+F2")}},
        {"a modifier key on its own names nothing", press(0xffe3, KeyMask::ctrl), std::nullopt},
        {"a non-Latin letter is upper-cased", press(0x6d7, KeyMask::alt, QStringLiteral("ж")),
            KeyCombo {0x6d7, 2048, QStringLiteral("Alt+Ж")}},
        // Keys that type nothing are named as X names them.
        {"ctrl insert", press(0xff63, KeyMask::ctrl, {}, QStringLiteral("Insert")),
            KeyCombo {0xff63, 4096, QStringLiteral("Ctrl+Insert")}},
        {"super print", press(0xff61, KeyMask::super, {}, QStringLiteral("Print")),
            KeyCombo {0xff61, 256, QStringLiteral("Super+Print")}},
        {"ctrl keypad 1", press(0xffb1, KeyMask::ctrl, {}, QStringLiteral("KP_1")),
            KeyCombo {0xffb1, 4096, QStringLiteral("Ctrl+Keypad 1")}},
        {"ctrl media play", press(0x1008ff14, KeyMask::ctrl, {}, QStringLiteral("XF86AudioPlay")),
            KeyCombo {0x1008ff14, 4096, QStringLiteral("Ctrl+AudioPlay")}},
        {"alt scroll lock", press(0xff14, KeyMask::alt, {}, QStringLiteral("Scroll_Lock")),
            KeyCombo {0xff14, 2048, QStringLiteral("Alt+Scroll Lock")}},
        {"a nameless key still needs a modifier", press(0xff63, 0, {}, QStringLiteral("Insert")), std::nullopt},
        {"a named modifier key is no shortcut", press(0xffe3, KeyMask::ctrl, {}, QStringLiteral("Control_L")),
            std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyCombo::fromKeyPress(c.press), c.expected) << c.what;
}

TEST(KeyComboJson, DecodesOnlyCompleteMembers)
{
    // Whatever toJson writes, fromJson must read back unchanged.
    EXPECT_EQ(KeyCombo::fromJson(KeyCombo {kK, 6400, QStringLiteral("Ctrl+Alt+Super+K")}.toJson()),
        (KeyCombo {kK, 6400, QStringLiteral("Ctrl+Alt+Super+K")}));
    // Each sample breaks one thing: a member is missing, has the wrong type or doesn't fit.
    // 4294967296 is 2^32, one more than a quint32 holds, and would become 0 if it were cut down;
    // -1 would wrap to 4294967295.
    const char *bad[] = {
        R"({"modifiers": 1, "display": "x"})",
        R"({"keyCode": 107, "display": "x"})",
        R"({"keyCode": 107, "modifiers": 1})",
        R"({"keyCode": -1, "modifiers": 1, "display": "x"})",
        R"({"keyCode": 4294967296, "modifiers": 1, "display": "x"})",
        R"({"keyCode": 1.5, "modifiers": 1, "display": "x"})",
        R"({"keyCode": "107", "modifiers": 1, "display": "x"})",
        R"({"keyCode": 107, "modifiers": 1, "display": 5})",
    };
    // Text that doesn't parse gives an empty object, which is refused as well. New samples must
    // therefore be valid JSON, or they pass without testing the member they are about.
    for (const char *json : bad)
        EXPECT_EQ(KeyCombo::fromJson(QJsonDocument::fromJson(json).object()), std::nullopt) << json;
    EXPECT_EQ(KeyCombo::fromJson(QJsonValue(3)), std::nullopt);
}

// A ToolShortcuts over an in-memory store and fake key grabs. The shortcuts are created in start()
// and not in the constructor, so a test can first mark keys as taken, missing or unsupported.
struct Rig
{
    MemoryDefaultsStore defaults;
    FakeGlobalKeys keys;
    // Declared after defaults and keys, which it uses, so it is destroyed before them.
    std::unique_ptr<ToolShortcuts> shortcuts;
    QList<ShortcutTarget> fired;

    explicit Rig(QJsonObject stored = {})
        : defaults(std::move(stored))
    { }
    // The callback and the handler are in place before the first key is grabbed, so no press can
    // arrive without a receiver.
    void start()
    {
        shortcuts = std::make_unique<ToolShortcuts>(defaults, keys);
        shortcuts->onFire = [this](const ShortcutTarget &t) { fired << t; };
        shortcuts->installHandler();
        shortcuts->registerAll();
    }
    void pressAndDeliver(quint32 keysym, quint32 mods)
    {
        keys.press(keysym, mods);
        // Runs the event loop once, so that a press passed on through Qt's queue has reached
        // onFire when this returns.
        QCoreApplication::processEvents();
    }
    // Reads the store itself and not the shortcuts' own state; a value that is missing or no
    // object gives an empty object.
    [[nodiscard]] QJsonObject stored() const { return defaults.value(ToolShortcuts::defaultsKey).toObject(); }
};

const KeyCombo ctrlAltK {kK, kCtrlAlt, QStringLiteral("Ctrl+Alt+K")};
const KeyCombo ctrlAltM {'m', kCtrlAlt, QStringLiteral("Ctrl+Alt+M")};

// One broken entry costs only itself. Here calc has a keyCode but neither modifiers nor display,
// so it is skipped with one log line, while notch and music load.
TEST(ToolShortcuts, StoredMembersDecodeOneByOne)
{
    LogCapture log;
    Rig rig(QJsonObject {{ToolShortcuts::defaultsKey,
        QJsonObject {{QStringLiteral("notch"), ctrlAltK.toJson()},
            {QStringLiteral("calc"), QJsonObject {{QStringLiteral("keyCode"), 1}}},
            {QStringLiteral("music"), ctrlAltM.toJson()}}}});
    rig.start();
    EXPECT_EQ(rig.shortcuts->combos().keys(), (QStringList {QStringLiteral("music"), QStringLiteral("notch")}));
    const QStringList lines = log.lines();
    EXPECT_EQ(lines.filter(QStringLiteral("skipped")).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("skipped")).value(0).contains(QStringLiteral("calc")));

    // The good members survive the next save; the bad one is gone.
    rig.shortcuts->set(std::nullopt, ShortcutTarget {Tab::stats});
    EXPECT_EQ(rig.stored().keys(), (QStringList {QStringLiteral("music"), QStringLiteral("notch")}));
}

TEST(ToolShortcuts, UnreadableStoredValueGivesNoShortcuts)
{
    // A number, a string and an array: none of them is the object that the loader expects.
    for (const QJsonValue &v : {QJsonValue(42), QJsonValue(QStringLiteral("not json")), QJsonValue(QJsonArray {1})}) {
        Rig rig(QJsonObject {{ToolShortcuts::defaultsKey, v}});
        rig.start();
        EXPECT_TRUE(rig.shortcuts->combos().isEmpty());
        // Loading never writes, so the unreadable value is still in the store after start().
        EXPECT_EQ(rig.defaults.value(ToolShortcuts::defaultsKey), v) << "left alone until the next change";
    }
}

TEST(ToolShortcuts, SetSavesRegistersAndClearingStopsTheKeyAtOnce)
{
    Rig rig;
    rig.start();
    rig.shortcuts->set(ctrlAltK, ShortcutTarget {Tab::calc});
    // Saved under the target's own key, in the form that fromJson reads.
    EXPECT_EQ(rig.stored().value(QStringLiteral("calc")).toObject(), ctrlAltK.toJson());
    rig.pressAndDeliver(kK, kCtrlAlt);
    ASSERT_EQ(rig.fired, (QList<ShortcutTarget> {ShortcutTarget {Tab::calc}}));

    rig.shortcuts->set(std::nullopt, ShortcutTarget {Tab::calc});
    EXPECT_FALSE(rig.stored().contains(QStringLiteral("calc")));
    // The grab must be gone as soon as set() returns, without a restart or another registerAll().
    EXPECT_FALSE(rig.keys.isGrabbed(kK, kCtrlAlt));
    rig.pressAndDeliver(kK, kCtrlAlt);
    // Still the one press from before the shortcut was cleared.
    EXPECT_EQ(rig.fired.size(), 1);
}

// Two combos are stored and another client holds K. Only dashboard may fail; notch has to work as
// usual.
TEST(ToolShortcuts, RefusedComboFailsAloneAndTheLogCountsTheRest)
{
    LogCapture log;
    Rig rig(QJsonObject {{ToolShortcuts::defaultsKey,
        QJsonObject {{QStringLiteral("dashboard"), ctrlAltK.toJson()}, {QStringLiteral("notch"), ctrlAltM.toJson()}}}});
    // Set before start(), because the grabs are made there.
    rig.keys.taken.insert(kK);
    rig.start();
    EXPECT_EQ(rig.shortcuts->failed(), (QSet<QString> {QStringLiteral("dashboard")}));
    rig.pressAndDeliver('m', kCtrlAlt);
    EXPECT_EQ(rig.fired, (QList<ShortcutTarget> {ShortcutTarget::notch()}));
    const QStringList lines = log.lines();
    // Compared as a whole line, so the wording, the target's key and the number in brackets are
    // all part of the check.
    EXPECT_TRUE(lines.contains(QStringLiteral("shortcuts: couldn't register Ctrl+Alt+K for dashboard (10)")))
        << lines.join(QLatin1Char('\n')).toStdString();
    // The count covers successful grabs only: two stored, one refused, one registered. The last
    // such line is taken because every pass may log its own.
    EXPECT_EQ(lines.filter(QStringLiteral(" registered")).last(), QStringLiteral("shortcuts: 1 registered"));
    EXPECT_TRUE(lines.contains(QStringLiteral("shortcuts: fired notch")));

    // Once the other client lets go, the next pass takes the key and clears the failure.
    rig.keys.taken.clear();
    // A full pass works out the failures afresh, so an old one doesn't linger.
    rig.shortcuts->registerAll();
    EXPECT_TRUE(rig.shortcuts->failed().isEmpty());
}

// A key another client held is tried again, alone, while it stays held; a key the keyboard lacks
// or a session without grabs starts no retries.
TEST(ToolShortcuts, AHeldKeyIsRetriedUntilItIsFree)
{
    Rig rig(QJsonObject {{ToolShortcuts::defaultsKey,
        QJsonObject {{QStringLiteral("dashboard"), ctrlAltK.toJson()}, {QStringLiteral("notch"), ctrlAltM.toJson()}}}});
    rig.keys.taken.insert(kK);
    rig.start();
    QStringList changes;
    // Notes the failed targets at each signal, so the list shows both how often the signal came
    // and what it stood for.
    QObject::connect(rig.shortcuts.get(), &ToolShortcuts::failedChanged, rig.shortcuts.get(),
        [&] { changes << QStringList(rig.shortcuts->failed().values()).join(u','); });
    EXPECT_TRUE(rig.shortcuts->isRetrying());
    rig.shortcuts->retryRefused();
    EXPECT_TRUE(rig.shortcuts->isRetrying()) << "still held";
    // A retry that changes nothing must stay silent, or listeners would be told about the same
    // failure at every attempt.
    EXPECT_TRUE(changes.isEmpty());

    rig.keys.taken.clear();
    // A full pass ungrabs first. An unchanged count proves that the retry went for the refused key
    // alone and never released the working one.
    const int ungrabs = rig.keys.ungrabCalls;
    rig.shortcuts->retryRefused();
    EXPECT_EQ(rig.keys.ungrabCalls, ungrabs) << "the working grab is kept";
    EXPECT_TRUE(rig.shortcuts->failed().isEmpty());
    // Exactly one signal, sent when the failed set was already empty; joining no names gives the
    // single empty string.
    EXPECT_EQ(changes, QStringList {QString()});
    EXPECT_FALSE(rig.shortcuts->isRetrying());
    rig.pressAndDeliver(kK, kCtrlAlt);
    rig.pressAndDeliver('m', kCtrlAlt);
    EXPECT_EQ(rig.fired, (QList<ShortcutTarget> {ShortcutTarget {Tab::dashboard}, ShortcutTarget::notch()}));

    // Suspended, nothing is retried; the last resume starts again.
    rig.keys.taken.insert(kK);
    // K is taken again, so this pass fails for it and retrying starts anew. The suspension that
    // follows has something to stop.
    rig.shortcuts->registerAll();
    rig.shortcuts->suspend();
    EXPECT_FALSE(rig.shortcuts->isRetrying());
    rig.keys.taken.clear();
    // The key is free by now, so only the suspension keeps this call from grabbing it.
    rig.shortcuts->retryRefused();
    EXPECT_EQ(rig.keys.grabCount(), 0);
    // Resuming makes a full pass, which finds K free; nothing is left to retry.
    rig.shortcuts->resume();
    EXPECT_TRUE(rig.keys.isGrabbed(kK, kCtrlAlt));
    EXPECT_FALSE(rig.shortcuts->isRetrying());

    // Failures no retry can mend: no grabs in this session, no such key on the keyboard.
    for (const bool supported : {false, true}) {
        // The first round has no grab support at all. The second has it, but the key is missing
        // from the keyboard. Both count as failed, yet neither may start retries, since waiting
        // changes nothing.
        Rig other(
            QJsonObject {{ToolShortcuts::defaultsKey, QJsonObject {{QStringLiteral("notch"), ctrlAltK.toJson()}}}});
        other.keys.supported = supported;
        other.keys.missing.insert(kK);
        other.start();
        EXPECT_EQ(other.shortcuts->failed().size(), 1);
        EXPECT_FALSE(other.shortcuts->isRetrying()) << supported;
    }
}

TEST(ToolShortcuts, WithoutGrabsEveryComboFailsAndTheReasonShows)
{
    Rig rig(QJsonObject {{ToolShortcuts::defaultsKey,
        QJsonObject {{QStringLiteral("notch"), ctrlAltK.toJson()}, {QStringLiteral("calc"), ctrlAltM.toJson()}}}});
    rig.keys.supported = false;
    rig.start();
    // Every stored target is listed, not just the first one refused.
    EXPECT_EQ(rig.shortcuts->failed(), (QSet<QString> {QStringLiteral("notch"), QStringLiteral("calc")}));
    EXPECT_FALSE(rig.shortcuts->unavailableReason().isEmpty());
}

// A stored key that names no known target still registers its combo and fires the notch. Here
// oldTool is unknown, while devServers is known and keeps its own target.
TEST(ToolShortcuts, TargetsOfUnknownKeysFireTheNotch)
{
    Rig rig(QJsonObject {{ToolShortcuts::defaultsKey,
        QJsonObject {
            {QStringLiteral("oldTool"), ctrlAltK.toJson()}, {QStringLiteral("devServers"), ctrlAltM.toJson()}}}});
    rig.start();
    rig.pressAndDeliver(kK, kCtrlAlt);
    rig.pressAndDeliver('m', kCtrlAlt);
    EXPECT_EQ(rig.fired, (QList<ShortcutTarget> {ShortcutTarget::notch(), ShortcutTarget {Tab::devServers}}));
    // The lookup is case-sensitive: "calc" is a target, "Calc" isn't, and so it falls back to the
    // notch.
    EXPECT_EQ(ShortcutTarget::fromKey(QStringLiteral("Calc")), ShortcutTarget::notch()) << "raw values are exact";
}

// owner() names the other target that already uses a combo. The display text is left out of the
// comparison, as the same keys may have been saved with other wording.
TEST(ToolShortcuts, OwnerComparesKeyAndModifiersOnly)
{
    Rig rig;
    rig.start();
    rig.shortcuts->set(ctrlAltK, ShortcutTarget {Tab::music});
    const KeyCombo sameKeyOtherText {kK, kCtrlAlt, QStringLiteral("something else")};
    EXPECT_EQ(rig.shortcuts->owner(sameKeyOtherText, ShortcutTarget::notch()), QStringLiteral("music"));
    // The target being asked about is left out, so recording its present combo again is no
    // conflict.
    EXPECT_EQ(rig.shortcuts->owner(sameKeyOtherText, ShortcutTarget {Tab::music}), std::nullopt);
    // Ctrl alone is 4096 and the stored mask is 6144; sharing some modifiers isn't enough.
    EXPECT_EQ(rig.shortcuts->owner(KeyCombo {kK, KeyMask::ctrl, {}}, ShortcutTarget::notch()), std::nullopt);
}

TEST(ToolShortcuts, PressesBeforeTheHandlerAndAfterAMappingChange)
{
    Rig rig(QJsonObject {{ToolShortcuts::defaultsKey, QJsonObject {{QStringLiteral("notch"), ctrlAltK.toJson()}}}});
    // Built by hand and not through start(), because here the keys must be registered before the
    // handler is installed.
    rig.shortcuts = std::make_unique<ToolShortcuts>(rig.defaults, rig.keys);
    rig.shortcuts->onFire = [&](const ShortcutTarget &t) { rig.fired << t; };
    rig.shortcuts->registerAll();
    rig.pressAndDeliver(kK, kCtrlAlt);
    EXPECT_TRUE(rig.fired.isEmpty()) << "no handler installed yet";

    rig.shortcuts->installHandler();
    // The second call must have no effect; with two handlers each press would fire twice.
    rig.shortcuts->installHandler();
    rig.keys.changeMapping(); // grabs are dropped and taken again
    // One for registerAll() above and one for the mapping change; a handler installed twice would
    // show up here too.
    EXPECT_EQ(rig.keys.ungrabCalls, 2);
    rig.pressAndDeliver(kK, kCtrlAlt);
    // This also shows that the press made before the handler existed was dropped and not delivered
    // late.
    EXPECT_EQ(rig.fired.size(), 1) << "one handler, not two";
}

// Suspensions are counted: two calls to suspend() need two calls to resume() before the keys are
// grabbed again.
TEST(ToolShortcuts, SuspendedGrabsNothingUntilTheLastResume)
{
    Rig rig(QJsonObject {{ToolShortcuts::defaultsKey, QJsonObject {{QStringLiteral("notch"), ctrlAltK.toJson()}}}});
    rig.start();
    ASSERT_TRUE(rig.keys.isGrabbed(kK, kCtrlAlt));
    rig.shortcuts->suspend();
    rig.shortcuts->suspend();
    EXPECT_EQ(rig.keys.grabCount(), 0);
    // Storing, or a mapping change, while suspended grabs nothing yet.
    rig.shortcuts->set(ctrlAltM, ShortcutTarget {Tab::calc});
    // A mapping change normally takes the grabs again, so it must respect the suspension as well.
    rig.keys.changeMapping();
    EXPECT_EQ(rig.keys.grabCount(), 0);
    rig.pressAndDeliver(kK, kCtrlAlt);
    EXPECT_TRUE(rig.fired.isEmpty());
    rig.shortcuts->resume();
    EXPECT_EQ(rig.keys.grabCount(), 0) << "one suspension still holds";
    rig.shortcuts->resume();
    EXPECT_TRUE(rig.keys.isGrabbed(kK, kCtrlAlt));
    // The combo set during the suspension was only stored then; the last resume registers it along
    // with the old one.
    EXPECT_TRUE(rig.keys.isGrabbed('m', kCtrlAlt));
    rig.shortcuts->resume(); // unmatched: nothing happens
    rig.pressAndDeliver(kK, kCtrlAlt);
    // Exactly one event: the press made while suspended isn't delivered afterwards, and the extra
    // resume doesn't double this one.
    EXPECT_EQ(rig.fired, (QList<ShortcutTarget> {ShortcutTarget::notch()}));
}

} // namespace
