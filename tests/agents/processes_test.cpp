#include "agents/agent_processes.h"
#include "platform/procfs/procfs_process_table.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

// A folder laid out like /proc/<pid>: argv NUL-separated, exe a link (or none).
void fakeProcess(const QString &root, int pid, const QList<QByteArray> &argv, const QString &exe)
{
    QByteArray cmdline;
    for (const QByteArray &a : argv)
        cmdline += a + '\0';
    const QString dir = root + QLatin1Char('/') + QString::number(pid);
    testenv::writeFile(dir + QStringLiteral("/cmdline"), cmdline);
    if (!exe.isEmpty()) {
        ASSERT_EQ(
            ::symlink(QFile::encodeName(exe).constData(), QFile::encodeName(dir + QStringLiteral("/exe")).constData()),
            0);
    }
}

// Ends a fake process: its folder is moved aside, never deleted, so a later folder under the
// same pid cannot get its inode back.
void endProcess(const QString &root, int pid)
{
    static int ended = 0;
    QDir(root).mkpath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir(root).rename(QString::number(pid), QStringLiteral("gone/%1").arg(++ended)));
}

QSet<qint64> pidsOf(const QList<ProcessInfo> &list)
{
    QSet<qint64> pids;
    for (const ProcessInfo &p : list)
        pids.insert(p.pid);
    return pids;
}

} // namespace

TEST(AgentProcesses, CommandLinesOfRealInstalls)
{
    struct Case
    {
        const char *exe;
        const char *args;
        std::optional<AgentTool> tool;
    };
    const Case cases[] = {
        {"/usr/bin/node", "node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js --resume",
            AgentTool::claudeCode},
        {"/usr/local/bin/node", "node /usr/local/lib/node_modules/@anthropic-ai/claude-code/cli.js",
            AgentTool::claudeCode},
        {"/home/u/.local/share/claude/versions/2.0.14", "claude", AgentTool::claudeCode},
        {"/home/u/.local/share/claude/versions/2.0.14", "claude --continue", AgentTool::claudeCode},
        {"/home/u/.local/bin/claude", "/home/u/.local/bin/claude -p hello", AgentTool::claudeCode},
        {"/Applications/Claude.app/Contents/MacOS/claude", "claude", std::nullopt},
        {"/usr/lib/node_modules/@openai/codex/vendor/x86_64-unknown-linux-musl/codex/codex",
            "/usr/lib/node_modules/@openai/codex/vendor/x86_64-unknown-linux-musl/codex/codex exec", AgentTool::codex},
        // The npm wrapper itself is not matched; the native binary it starts is.
        {"/usr/bin/node", "node /usr/bin/codex", std::nullopt},
        {"/home/u/.cargo/bin/x", "codex", AgentTool::codex},
        {"/usr/bin/node", "node /usr/local/bin/gemini", AgentTool::gemini},
        {"/usr/bin/node", "node /usr/local/bin/gemini --yolo", AgentTool::gemini},
        {"/usr/bin/node", "node /usr/lib/node_modules/@google/gemini-cli/dist/index.js", AgentTool::gemini},
        {"/opt/Foo.app/gemini", "gemini", std::nullopt},
        {"/usr/bin/vim", "vim notes-about-claude.txt", std::nullopt},
        {"/usr/bin/velmora", "/usr/bin/velmora claude", std::nullopt},
        {"/usr/bin/bash", "bash -c claudette", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AgentProcesses::match(QString::fromLatin1(c.exe), QString::fromLatin1(c.args)), c.tool)
            << c.exe << " | " << c.args;
}

TEST(ProcfsProcessTable, ReadsEachProcessOnItsOwn)
{
    const QString root = testenv::freshDir(QStringLiteral("proc"));
    fakeProcess(
        root, 101, {"node", "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"}, QStringLiteral("/usr/bin/node"));
    fakeProcess(root, 102, {"claude"}, QStringLiteral("/home/u/.local/share/claude/versions/2.0.14"));
    // Odd bytes in argv and no readable exe (another user's process): still listed.
    fakeProcess(root, 103, {"/opt/codex/codex", "resume", "\xff\xfe-file"}, QString());
    testenv::writeFile(root + QStringLiteral("/104/cmdline"), QByteArray()); // a kernel thread
    testenv::writeFile(root + QStringLiteral("/self/cmdline"), QByteArray("x\0", 2));
    ProcfsProcessTable table(root);
    const auto list = table.processes();
    ASSERT_EQ(list.size(), 3);
    QSet<qint64> pids;
    for (const auto &p : list)
        pids.insert(p.pid);
    EXPECT_EQ(pids, (QSet<qint64> {101, 102, 103}));
    for (const auto &p : list)
        if (p.pid == 103) {
            EXPECT_EQ(p.executable, QStringLiteral("/opt/codex/codex"));
            EXPECT_TRUE(p.arguments.startsWith(QStringLiteral("/opt/codex/codex resume ")));
        }
    EXPECT_EQ(AgentProcesses::aliveTools(list), (QSet<AgentTool> {AgentTool::claudeCode, AgentTool::codex}));
}

TEST(ProcfsProcessTable, SeesThisProcessOnTheLiveSystem)
{
    ProcfsProcessTable table;
    const auto list = table.processes();
    const qint64 me = QCoreApplication::applicationPid();
    bool found = false;
    for (const auto &p : list)
        if (p.pid == me) {
            found = true;
            EXPECT_EQ(p.executable, QCoreApplication::applicationFilePath());
        }
    EXPECT_TRUE(found);
}

TEST(ProcfsProcessTable, DecodesOnlyTheProcessesThatMentionAWord)
{
    const QString root = testenv::freshDir(QStringLiteral("proc-mentioning"));
    fakeProcess(
        root, 201, {"node", "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"}, QStringLiteral("/usr/bin/node"));
    fakeProcess(root, 202, {"bash", "-l"}, QStringLiteral("/usr/bin/bash"));
    // Named only by its executable (argv[0] rewritten).
    fakeProcess(root, 203, {"worker"}, QStringLiteral("/opt/codex/codex"));
    // The name past the first few kilobytes of a long command line.
    fakeProcess(root, 204, {"node", QByteArray(6000, 'x'), "/usr/local/bin/gemini"}, QStringLiteral("/usr/bin/node"));
    fakeProcess(root, 205, {"vim", "notes.txt"}, QString()); // no readable exe
    testenv::writeFile(root + QStringLiteral("/206/cmdline"), QByteArray()); // a kernel thread
    ProcfsProcessTable table(root);
    const QList<QByteArray> words {"claude", "codex", "gemini"};
    QSet<qint64> pids;
    for (const auto &p : table.processesMentioning(words))
        pids.insert(p.pid);
    EXPECT_EQ(pids, (QSet<qint64> {201, 203, 204}));
    // Same answer as decoding everything.
    EXPECT_EQ(AgentProcesses::aliveTools(table), AgentProcesses::aliveTools(table.processes()));
    EXPECT_EQ(AgentProcesses::aliveTools(table),
        (QSet<AgentTool> {AgentTool::claudeCode, AgentTool::codex, AgentTool::gemini}));
}

TEST(ProcfsProcessTable, AProcessThatNamedNothingIsNotReadAgainUntilTheFullPass)
{
    const QString root = testenv::freshDir(QStringLiteral("proc-silent"));
    fakeProcess(root, 301, {"bash", "-l"}, QStringLiteral("/usr/bin/bash"));
    ProcfsProcessTable table(root);
    const QList<QByteArray> words {"claude"};
    EXPECT_TRUE(table.processesMentioning(words).isEmpty());
    // The same process turns into an agent without leaving its pid (exec): seen at the full pass.
    testenv::writeFile(root + QStringLiteral("/301/cmdline"), QByteArray("claude\0", 7));
    int passes = 1;
    while (table.processesMentioning(words).isEmpty() && passes <= ProcfsProcessTable::kRereadEvery)
        ++passes;
    EXPECT_EQ(passes, ProcfsProcessTable::kRereadEvery) << "skipped until then";
    // A new process is read at once, even under a pid seen before (its folder is another inode).
    // (The old folder is kept aside while the new one is made, so the two cannot share an inode.)
    const auto replace = [&](const QByteArray &command, const QString &aside) {
        ASSERT_TRUE(QDir(root).rename(QStringLiteral("301"), aside));
        fakeProcess(root, 301, {command}, QString());
    };
    replace("bash", QStringLiteral("gone-1"));
    EXPECT_TRUE(table.processesMentioning(words).isEmpty());
    replace("claude", QStringLiteral("gone-2"));
    ASSERT_EQ(table.processesMentioning(words).size(), 1);
}

TEST(ProcfsProcessTable, EachPassAnswersAsAFreshReadAndReadsOnlyWhatItMust)
{
    const QString root = testenv::freshDir(QStringLiteral("proc-passes"));
    const QList<QByteArray> words {"claude", "codex", "gemini"};
    fakeProcess(root, 401, {"bash", "-l"}, QStringLiteral("/usr/bin/bash"));
    fakeProcess(root, 402, {"claude"}, QStringLiteral("/home/u/.local/share/claude/versions/2.0.14"));
    // Mentions a name without being an agent: decided by its command line at every pass.
    fakeProcess(root, 403, {"c++", "-c", "src/agents/claude_hooks.cpp"}, QStringLiteral("/usr/bin/g++"));
    testenv::writeFile(root + QStringLiteral("/404/cmdline"), QByteArray()); // a kernel thread
    // A long command line that names nothing: read once, like any other.
    fakeProcess(root, 406, {"ld", QByteArray(9000, 'o')}, QStringLiteral("/usr/bin/ld"));
    ProcfsProcessTable table(root);

    struct Step
    {
        const char *what;
        std::function<void()> change;
        int reads; // command lines read by the pass
    };
    const Step steps[] = {
        {"first pass reads all", [] {}, 5},
        {"nothing changed", [] {}, 2},
        {"a new agent",
            [&] {
                fakeProcess(root, 405, {"node", "/usr/lib/node_modules/@openai/codex/bin/codex.js"},
                    QStringLiteral("/usr/bin/node"));
            },
            3},
        {"an agent ends", [&] { endProcess(root, 402); }, 2},
        {"a plain process ends", [&] { endProcess(root, 406); }, 2},
        {"pid reused by an agent",
            [&] {
                endProcess(root, 401);
                fakeProcess(root, 401, {"node", "/usr/local/bin/gemini"}, QStringLiteral("/usr/bin/node"));
            },
            3},
        {"pid reused by a plain program",
            [&] {
                endProcess(root, 405);
                fakeProcess(root, 405, {"vim", "notes.txt"}, QStringLiteral("/usr/bin/vim"));
            },
            3},
        {"nothing changed again", [] {}, 2},
    };
    for (const Step &step : steps) {
        step.change();
        const QList<ProcessInfo> got = table.processesMentioning(words);
        ProcfsProcessTable fresh(root);
        const QList<ProcessInfo> want = fresh.processesMentioning(words);
        EXPECT_EQ(pidsOf(got), pidsOf(want)) << step.what;
        for (const ProcessInfo &p : got)
            EXPECT_TRUE(want.contains(p)) << step.what << ": " << p.pid;
        EXPECT_EQ(AgentProcesses::aliveTools(got), AgentProcesses::aliveTools(fresh.processes())) << step.what;
        EXPECT_EQ(table.lastPass().read, step.reads) << step.what;
    }
}

TEST(ProcfsProcessTable, NoListingWhileTheKernelHandsOutNoPid)
{
    const QString root = testenv::freshDir(QStringLiteral("proc-lastpid"));
    const QList<QByteArray> words {"claude", "codex"};
    const auto lastPid = [&](int pid) {
        testenv::writeFile(
            root + QStringLiteral("/loadavg"), QStringLiteral("0.08 0.03 0.01 1/180 %1\n").arg(pid).toLatin1());
    };
    lastPid(502);
    fakeProcess(root, 501, {"bash"}, QStringLiteral("/usr/bin/bash"));
    fakeProcess(root, 502, {"claude"}, QStringLiteral("/usr/bin/claude"));
    ProcfsProcessTable table(root);
    using Pass = ProcfsProcessTable::PassStats;

    EXPECT_EQ(pidsOf(table.processesMentioning(words)), (QSet<qint64> {502}));
    EXPECT_EQ(table.lastPass(), (Pass {true, 2}));
    // The same last pid: only the agent is read again.
    EXPECT_EQ(pidsOf(table.processesMentioning(words)), (QSet<qint64> {502}));
    EXPECT_EQ(table.lastPass(), (Pass {false, 1}));
    // An agent that ends is dropped without a listing.
    endProcess(root, 502);
    EXPECT_TRUE(table.processesMentioning(words).isEmpty());
    EXPECT_EQ(table.lastPass(), (Pass {false, 0}));
    // A new process moves the last pid: listed, and only the newcomer is read.
    fakeProcess(root, 503, {"codex"}, QStringLiteral("/usr/bin/codex"));
    lastPid(503);
    EXPECT_EQ(pidsOf(table.processesMentioning(words)), (QSet<qint64> {503}));
    EXPECT_EQ(table.lastPass(), (Pass {true, 1}));
    // An unreadable figure lists as usual.
    testenv::writeFile(root + QStringLiteral("/loadavg"), QByteArray("garbage"));
    EXPECT_EQ(pidsOf(table.processesMentioning(words)), (QSet<qint64> {503}));
    EXPECT_EQ(table.lastPass(), (Pass {true, 1}));
}
