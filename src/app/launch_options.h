#pragma once

#include <QString>

#include <optional>

// Everything the environment asks of this run but demo mode (DemoMode), read once at start-up:
// the demo backdrop, the start-up and test hooks, and the files it moves elsewhere. The app's root hands each value to
// what it drives; nothing else reads these variables. A flag is on only for the exact value "1".
struct LaunchOptions
{
    bool backdrop = false; // PERCHKIT_BACKDROP
    bool pinExpanded = false; // PERCHKIT_PIN_EXPANDED
    bool testHover = false; // PERCHKIT_TEST_HOVER
    bool testCall = false; // PERCHKIT_TEST_CALL
    bool testGame = false; // PERCHKIT_TEST_GAME
    bool testShare = false; // PERCHKIT_TEST_SHARE
    bool testCard = false; // PERCHKIT_TEST_CARD
    bool testConvert = false; // PERCHKIT_TEST_CONVERT
    bool openWrapped = false; // PERCHKIT_OPEN_WRAPPED
    bool startExpanded = false; // PERCHKIT_START_EXPANDED
    // Present even when empty.
    std::optional<QString> startTab; // PERCHKIT_START_TAB (read only with startExpanded)
    std::optional<QString> openSettings; // PERCHKIT_OPEN_SETTINGS
    std::optional<QString> wrappedOut; // PERCHKIT_TEST_WRAPPED_OUT
    std::optional<QString> convertFile; // PERCHKIT_TEST_CONVERT_FILE
    std::optional<QString> stopPort; // PERCHKIT_TEST_STOP_PORT
    std::optional<QString> permission; // PERCHKIT_TEST_PERMISSION
    // PERCHKIT_POMODORO_TEST, when it is a decimal number above 0.
    std::optional<double> pomodoroTest;
    // Seconds from now, when the whole of PERCHKIT_TEST_MEETING is a finite number.
    std::optional<double> testMeetingIn;
    // Where the app's files outside its own folder are, when the environment moves them.
    std::optional<QString> aiHome; // PERCHKIT_AI_HOME (empty: the working folder)
    std::optional<QString> claudeSettings; // PERCHKIT_CLAUDE_SETTINGS
    std::optional<QString> claudeEvents; // PERCHKIT_CLAUDE_EVENTS
    std::optional<QString> screenshotDir; // PERCHKIT_SCREENSHOT_DIR
    std::optional<QString> updateFeed; // PERCHKIT_UPDATE_FEED

    [[nodiscard]] static LaunchOptions fromEnvironment();
    // "120" → 120, "90.5" → 90.5, "-5" → -5 (begun 5 s ago), "1e3" → 1000; anything that is not
    // wholly a finite number ("90s", " 90", "", "nan", "inf") gives nothing.
    [[nodiscard]] static std::optional<double> strictSeconds(const QByteArray &raw);
    // " 2.5" → 2.5; zero, a negative number, or anything that is not a finite number gives nothing.
    [[nodiscard]] static std::optional<double> positiveSeconds(const QString &text);
};
