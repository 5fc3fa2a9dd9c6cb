#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// One finished desktop command.
struct CommandResult
{
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString startError;

    [[nodiscard]] bool ok() const { return started && !timedOut && !crashed && exitCode == 0; }
    // One line for the log: why it did not succeed.
    [[nodiscard]] QString describe() const;
};

// Runs desktop tools found on a search path (the environment's PATH unless a test injects
// another), asynchronously, with a time limit. Programs are always started by absolute path.
class CommandRunner
{
public:
    explicit CommandRunner(QStringList searchPath = defaultSearchPath());
    [[nodiscard]] static QStringList defaultSearchPath();

    // The program's absolute path, empty when it is not on the search path.
    [[nodiscard]] QString find(const QString &program) const;
    [[nodiscard]] bool has(const QString &program) const { return !find(program).isEmpty(); }

    // Runs program with args; done gets the result on context's thread, unless context is gone.
    // extra is merged into the environment (e.g. LC_ALL=C).
    void run(QObject *context, const QString &program, const QStringList &args,
        std::function<void(const CommandResult &)> done, int timeoutMs = 10000,
        const QProcessEnvironment &extra = {}) const;

private:
    QStringList m_searchPath;
};
