/*
 * Sorts a command line into run, print or fail by comparing strings alone. fromArgv turns argv
 * into a list; parse walks that list once, steps over Qt's options along with their values, and
 * returns at the first argument that settles the outcome. The option tables hold names without
 * dashes, so parse strips one or two dashes before it looks a name up.
 */
#include "app/command_line.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>

namespace {

using namespace Qt::StringLiterals;

// Qt's options that take the next argument as their value: the application object's, the
// widgets' and the X11 plugin's.
constexpr std::array qtOptionsWithValue = {"platform"_L1, "platformpluginpath"_L1, "platformtheme"_L1, "plugin"_L1,
    "qwindowgeometry"_L1, "qwindowtitle"_L1, "qwindowicon"_L1, "geometry"_L1, "title"_L1, "icon"_L1, "session"_L1,
    "display"_L1, "name"_L1, "style"_L1, "stylesheet"_L1};
// Qt's options that stand alone.
constexpr std::array qtFlags = {"reverse"_L1, "widgetcount"_L1, "nograb"_L1, "dograb"_L1, "sync"_L1};
// Qt's options whose value follows an equals sign.
constexpr std::array qtOptionsWithInlineValue = {"style="_L1, "stylesheet="_L1, "qmljsdebugger="_L1};

constexpr auto help = R"(Usage: velmora [OPTION]...
Puts a small black notch at the top centre of the screen; resting the pointer on it drops down
a panel with one of seventeen tools. A second start while the app runs opens the panel of the
running copy.

  -h, --help           show this help and exit
      --version        show the version and exit

Qt's options are understood too, among them:
  -platform NAME       the windowing plugin (xcb)
  -display DISPLAY     the X display to use
  -session ID          the session to restore (passed by session managers)

Environment:
  PERCHKIT_DEMO=1          sample data in every tool; nothing is saved
  PERCHKIT_DEBUG_LOG=FILE  append a diagnostic log to FILE
)"_L1;

template <std::size_t N> bool oneOf(const std::array<QLatin1StringView, N> &names, QStringView name)
{
    return std::ranges::any_of(names, [name](QLatin1StringView n) { return name == n; });
}

// The size check demands text after the prefix: "style=fusion" matches "style=", while a bare
// "style=" matches no table and parse reports it as an unknown option.
template <std::size_t N> bool startsWithOneOf(const std::array<QLatin1StringView, N> &prefixes, QStringView name)
{
    return std::ranges::any_of(
        prefixes, [name](QLatin1StringView p) { return name.startsWith(p) && name.size() > p.size(); });
}

CommandLine::Outcome usageError(const QString &line)
{
    return {CommandLine::Action::Fail, u"velmora: %1\nTry 'velmora --help' for more information.\n"_s.arg(line),
        CommandLine::usageErrorStatus};
}

} // namespace

namespace CommandLine {

Outcome parse(const QStringList &arguments, const QString &version)
{
    // Index 0 is the program's name, so a list with that alone, or an empty one, falls through to
    // the default outcome.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == "-h"_L1 || argument == "--help"_L1)
            return {Action::Print, QString(help), 0};
        if (argument == "--version"_L1)
            return {Action::Print, u"velmora %1\n"_s.arg(version), 0};
        // An empty argument ends here too, since it has no leading dash. A lone "-" is caught
        // before the stripping below would leave it an empty name.
        if (!argument.startsWith(u'-') || argument == "-"_L1)
            return usageError(u"unexpected argument '%1'"_s.arg(argument));
        if (argument == "--"_L1) {
            // The app takes no file or other argument after the options either.
            if (i + 1 < arguments.size())
                return usageError(u"unexpected argument '%1'"_s.arg(arguments.at(i + 1)));
            break;
        }
        // Qt takes its options with one dash or two.
        QStringView name = QStringView(argument).sliced(1);
        // At most two dashes go: "---style" becomes "-style", which no table holds, and is
        // refused.
        if (name.startsWith(u'-'))
            name = name.sliced(1);
        if (oneOf(qtFlags, name) || startsWithOneOf(qtOptionsWithInlineValue, name))
            continue;
        if (oneOf(qtOptionsWithValue, name)) {
            if (i + 1 >= arguments.size())
                return usageError(u"option '%1' needs a value"_s.arg(argument));
            // The value is skipped unread, so in "-title --help" the second word is the title and
            // no help is printed.
            ++i;
            continue;
        }
        return usageError(u"unknown option '%1'"_s.arg(argument));
    }
    // The default Outcome means Run, with no text and status 0.
    return {};
}

QStringList fromArgv(int argc, const char *const *argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace CommandLine
