/*
 * Starts a program without waiting for it and hands the outcome to a callback. Each run has its
 * own QProcess, owned by the context, and a timer that kills it at the limit. The handlers for a
 * finished process and a failed start share the callback, and whichever runs first empties it, so
 * it is called at most once.
 */
#include "platform/process/command_runner.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

QString CommandResult::describe() const
{
    if (!started)
        return startError.isEmpty() ? QStringLiteral("could not start") : startError;
    if (timedOut)
        return QStringLiteral("did not finish in time");
    if (crashed)
        return QStringLiteral("crashed");
    // Error output is preferred, with standard output as the fallback; line breaks are folded into
    // spaces and the text is cut to 200 characters.
    const QString text = QString::fromUtf8(err.isEmpty() ? out : err).simplified().left(200);
    return QStringLiteral("exited with %1%2")
        .arg(exitCode)
        .arg(text.isEmpty() ? QString() : QStringLiteral(": ") + text);
}

CommandRunner::CommandRunner(QStringList searchPath)
    : m_searchPath(std::move(searchPath))
{ }

QStringList CommandRunner::defaultSearchPath()
{
    return qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QString CommandRunner::find(const QString &program) const
{
    // findExecutable searches the environment's PATH when given an empty list, so an empty search
    // path must be answered here.
    if (m_searchPath.isEmpty())
        return {};
    return QStandardPaths::findExecutable(program, m_searchPath);
}

void CommandRunner::run(QObject *context, const QString &program, const QStringList &args,
    std::function<void(const CommandResult &)> done, int timeoutMs, const QProcessEnvironment &extra) const
{
    const QString path = find(program);
    if (path.isEmpty()) {
        CommandResult result;
        result.startError = program + QStringLiteral(" not found");
        // Queued, so done runs after run() has returned, and not at all if context is destroyed
        // first.
        QMetaObject::invokeMethod(
            context, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
        return;
    }
    auto *process = new QProcess(context);
    // The process dies with its context; what it reports then is no longer wanted.
    const QPointer<QObject> guard(context);
    // setProcessEnvironment replaces the whole environment, so extra is laid over the system's;
    // its values win for names in both.
    if (!extra.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        process->setProcessEnvironment(env);
    }
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    // Shared by the timer and the finished handler, to tell a kill at the limit from a real crash.
    auto timedOut = std::make_shared<bool>(false);
    auto finish = std::make_shared<std::function<void(const CommandResult &)>>(std::move(done));
    QObject::connect(limit, &QTimer::timeout, process, [process, timedOut] {
        *timedOut = true;
        process->kill();
    });
    QObject::connect(process, &QProcess::finished, process,
        [process, timedOut, finish, guard](int exitCode, QProcess::ExitStatus status) {
            CommandResult result;
            result.started = true;
            result.timedOut = *timedOut;
            // A process killed at the limit ends with CrashExit too; it is reported as timedOut
            // with crashed false.
            result.crashed = status == QProcess::CrashExit && !*timedOut;
            result.exitCode = exitCode;
            result.out = process->readAllStandardOutput();
            result.err = process->readAllStandardError();
            process->deleteLater();
            if (*finish && guard)
                std::exchange(*finish, nullptr)(result);
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, finish, guard](QProcess::ProcessError error) {
            // Other errors, such as a crash, leave the result to finished; a process that failed
            // to start never emits finished.
            if (error != QProcess::FailedToStart)
                return;
            CommandResult result;
            result.startError = process->errorString();
            process->deleteLater();
            if (*finish && guard)
                std::exchange(*finish, nullptr)(result);
        });
    process->start(path, args);
    limit->start(timeoutMs);
}
