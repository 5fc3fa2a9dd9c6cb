/*
 * Gathers the launch settings from environment variables into one plain LaunchOptions value.
 * Switches, texts and durations each have their own reader, and a duration that does not parse
 * leaves its option empty, just as an unset variable does.
 */
#include "app/launch_options.h"

#include <QByteArray>
#include <QDir>

#include <charconv>
#include <cmath>

namespace {

// Only the exact text "1" counts; "true", "01" and "1 " all read as off.
bool flag(const char *name)
{
    return qgetenv(name) == QByteArrayLiteral("1");
}

// Keeps unset apart from empty: a variable set to nothing yields an empty string, not nullopt.
std::optional<QString> value(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

std::optional<double> LaunchOptions::strictSeconds(const QByteArray &raw)
{
    const char *begin = raw.constData();
    const char *const end = begin + raw.size();
    // A sign of its own: from_chars takes "-" but not "+".
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-' && begin[1] != '+')
        ++begin;
    double seconds = 0;
    // from_chars ignores the locale, so the decimal separator is a dot everywhere. Zero and
    // negative numbers pass: "+5" gives 5 and "-5" gives -5, but "+-5" keeps its plus and fails.
    const auto [stop, ec] = std::from_chars(begin, end, seconds);
    // The whole value must be a number ("12abc", " 12" and "" are not); "nan" and "inf" are no time.
    if (ec == std::errc() && stop == end && std::isfinite(seconds))
        return seconds;
    return std::nullopt;
}

std::optional<double> LaunchOptions::positiveSeconds(const QString &text)
{
    bool ok = false;
    // More lenient about blanks than strictSeconds, but stricter about range: " 12 " gives 12,
    // while "0" and "-3" give nullopt.
    const double seconds = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(seconds) && seconds > 0)
        return seconds;
    return std::nullopt;
}

LaunchOptions LaunchOptions::fromEnvironment()
{
    LaunchOptions o;
    o.backdrop = flag("PERCHKIT_BACKDROP");
    o.pinExpanded = flag("PERCHKIT_PIN_EXPANDED");
    o.testHover = flag("PERCHKIT_TEST_HOVER");
    o.testCall = flag("PERCHKIT_TEST_CALL");
    o.testGame = flag("PERCHKIT_TEST_GAME");
    o.testShare = flag("PERCHKIT_TEST_SHARE");
    o.testCard = flag("PERCHKIT_TEST_CARD");
    o.testConvert = flag("PERCHKIT_TEST_CONVERT");
    o.openWrapped = flag("PERCHKIT_OPEN_WRAPPED");
    o.startExpanded = flag("PERCHKIT_START_EXPANDED");
    // Without the expanded start the tab variable is not read, and startTab stays empty.
    if (o.startExpanded)
        o.startTab = value("PERCHKIT_START_TAB");
    o.openSettings = value("PERCHKIT_OPEN_SETTINGS");
    o.wrappedOut = value("PERCHKIT_TEST_WRAPPED_OUT");
    o.convertFile = value("PERCHKIT_TEST_CONVERT_FILE");
    o.stopPort = value("PERCHKIT_TEST_STOP_PORT");
    o.permission = value("PERCHKIT_TEST_PERMISSION");
    if (const auto block = value("PERCHKIT_POMODORO_TEST"))
        o.pomodoroTest = positiveSeconds(*block);
    if (qEnvironmentVariableIsSet("PERCHKIT_TEST_MEETING"))
        o.testMeetingIn = strictSeconds(qgetenv("PERCHKIT_TEST_MEETING"));
    // Set means used, whatever the value.
    o.aiHome = value("PERCHKIT_AI_HOME");
    // An empty value stands for the working directory, resolved now so that a later change of
    // directory does not move it.
    if (o.aiHome && o.aiHome->isEmpty())
        o.aiHome = QDir::currentPath();
    o.claudeSettings = value("PERCHKIT_CLAUDE_SETTINGS");
    o.claudeEvents = value("PERCHKIT_CLAUDE_EVENTS");
    o.screenshotDir = value("PERCHKIT_SCREENSHOT_DIR");
    o.updateFeed = value("PERCHKIT_UPDATE_FEED");
    return o;
}
