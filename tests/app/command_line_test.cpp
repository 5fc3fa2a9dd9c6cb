/*
 * Checks how start arguments are sorted into three outcomes: print a text and exit, run the
 * application, or fail with a usage error. The parse helper puts the program name in front and
 * passes a fixed version, so a test lists only the options. Options that belong to Qt count as
 * known and lead to a normal run. The last test covers the step before parsing, where argv bytes
 * become strings.
 */
#include "app/command_line.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using CommandLine::Action;

CommandLine::Outcome parse(const QStringList &options)
{
    // The program name takes the first place, as in argv, and is not read as an option.
    return CommandLine::parse(QStringList {QStringLiteral("velmora")} + options, QStringLiteral("1.2.3"));
}

TEST(CommandLine, HelpAndVersionPrintAndExitWithSuccess)
{
    // Help wins once it is reached, so the unknown option after it in the last list goes
    // unreported. In the third list xcb is used up as the value of -platform, and --help is still
    // seen.
    for (const QStringList &options : {QStringList {"--help"}, QStringList {"-h"},
             QStringList {"-platform", "xcb", "--help"}, QStringList {"--help", "--bogus"}}) {
        const auto outcome = parse(options);
        EXPECT_EQ(outcome.action, Action::Print) << options.join(' ').toStdString();
        EXPECT_EQ(outcome.exitStatus, 0);
        EXPECT_TRUE(outcome.text.startsWith("Usage: velmora")) << outcome.text.toStdString();
    }
    const auto version = parse({"--version"});
    EXPECT_EQ(version.action, Action::Print);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.text, "velmora 1.2.3\n");
}

TEST(CommandLine, HelpNamesItsOwnOptionsAndQtsCommonOnes)
{
    const QString help = parse({"--help"}).text;
    for (const char *option : {"--help", "--version", "-platform", "-display", "-session", "PERCHKIT_DEMO"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

TEST(CommandLine, QtsOwnOptionsAndTheirValuesPassThrough)
{
    // Covers the accepted spellings: -platform with one or two dashes, a value as the next
    // argument or after an equals sign, and -reverse with no value at all.
    const std::vector<QStringList> cases = {
        {},
        {"-platform", "offscreen"},
        {"--platform", "xcb"},
        {"-display", ":1"},
        {"-session", "1022a3b4c5d6e7f8"},
        // A value that looks like an option still belongs to the option before it.
        {"-session", "--version"},
        {"-platform", "xcb", "-display", ":0", "-session", "abc", "-reverse"},
        {"-style=Fusion", "-stylesheet", "a.qss", "-qwindowtitle", "Notch", "-name", "velmora"},
    };
    for (const QStringList &options : cases) {
        const auto outcome = parse(options);
        EXPECT_EQ(outcome.action, Action::Run) << options.join(' ').toStdString() << ": " << outcome.text.toStdString();
    }
}

TEST(CommandLine, AnUnknownOptionOrAStrayArgumentIsAUsageError)
{
    struct Row
    {
        QStringList options;
        const char *says;
    };
    // Arguments are read from left to right and the first error decides, so --bogus is reported
    // although --help follows. A lone dash counts as a stray argument, and so does a name after
    // the double dash.
    const std::vector<Row> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-v"}, "unknown option '-v'"},
        {{"--platform=xcb"}, "unknown option '--platform=xcb'"},
        // Only the exact option names: no prefixes, no missing equals-sign values.
        {{"-plat", "xcb"}, "unknown option '-plat'"},
        {{"-style="}, "unknown option '-style='"},
        {{"-platform", "xcb", "--bogus", "--help"}, "unknown option '--bogus'"},
        {{"notes.txt"}, "unexpected argument 'notes.txt'"},
        {{"-"}, "unexpected argument '-'"},
        {{"--", "notes.txt"}, "unexpected argument 'notes.txt'"},
        {{"-display"}, "option '-display' needs a value"},
        {{"-platform", "xcb", "-session"}, "option '-session' needs a value"},
    };
    for (const Row &row : cases) {
        const auto outcome = parse(row.options);
        EXPECT_EQ(outcome.action, Action::Fail) << row.says;
        EXPECT_EQ(outcome.exitStatus, CommandLine::usageErrorStatus) << row.says;
        // The newline is part of the check: the cause must fill the first line alone, with the
        // pointer to the help after it.
        EXPECT_TRUE(outcome.text.startsWith(QStringLiteral("velmora: ") + QLatin1String(row.says) + '\n'))
            << outcome.text.toStdString();
        EXPECT_TRUE(outcome.text.contains("velmora --help")) << row.says;
    }
    // A lone "--" ends the options and is no error.
    EXPECT_EQ(parse({"--"}).action, Action::Run);
}

TEST(CommandLine, ArgvIsReadInTheLocalesEncoding)
{
    // The bytes c3 a9 are é in UTF-8, so the expected text holds where that is the locale's
    // encoding.
    const char *argv[] = {"velmora", "-qwindowtitle", "Caf\xc3\xa9"};
    EXPECT_EQ(CommandLine::fromArgv(3, argv), (QStringList {"velmora", "-qwindowtitle", QStringLiteral("Café")}));
}

} // namespace
