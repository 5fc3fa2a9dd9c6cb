#pragma once

#include <QString>
#include <QStringList>

// The command line, read before the application object exists: --help and --version answer
// without a display and without touching a running copy, and a mistyped option is an error
// rather than a start. Qt's own options (-platform, -display, -session, …) with their values
// pass through to Qt untouched.
namespace CommandLine {

enum class Action {
    Run, // start (or hand over to the running copy)
    Print, // print `text` on standard output and exit with `exitStatus`
    Fail, // print `text` on standard error and exit with `exitStatus`
};

struct Outcome
{
    Action action = Action::Run;
    QString text;
    int exitStatus = 0;
};

// The status of a command line the app does not understand, as other command-line tools use.
inline constexpr int usageErrorStatus = 2;

// `arguments` is the whole command line, the program's name first; `version` is what
// --version prints after the name. Options are read left to right and the first one that
// decides the run wins.
[[nodiscard]] Outcome parse(const QStringList &arguments, const QString &version);

// argv as text in the locale's encoding.
[[nodiscard]] QStringList fromArgv(int argc, const char *const *argv);

} // namespace CommandLine
