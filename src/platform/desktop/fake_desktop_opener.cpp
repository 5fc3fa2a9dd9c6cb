#include "platform/desktop/fake_desktop_opener.h"

FakeDesktopOpener::FakeDesktopOpener(QObject *parent)
    : DesktopOpener(parent)
{ }

FakeDesktopOpener::~FakeDesktopOpener() = default;

void FakeDesktopOpener::record(Action action, const QStringList &arguments)
{
    m_calls.append({action, arguments});
    if (!m_failure.isEmpty())
        emit failed(m_failure);
}

void FakeDesktopOpener::openUrl(const QUrl &url)
{
    record(Action::openUrl, {url.toString()});
}

void FakeDesktopOpener::revealFiles(const QStringList &paths)
{
    record(Action::revealFiles, paths);
}

void FakeDesktopOpener::openFile(const QString &path)
{
    record(Action::openFile, {path});
}

void FakeDesktopOpener::launchDesktopEntry(const QString &idOrPath)
{
    record(Action::launchDesktopEntry, {idOrPath});
}

void FakeDesktopOpener::composeEmail(const QString &subject, const QString &body, const QStringList &attachments)
{
    record(Action::composeEmail, QStringList {subject, body} + attachments);
}

QStringList FakeDesktopOpener::lines() const
{
    static const char *const names[] = {"openUrl", "revealFiles", "openFile", "launchDesktopEntry", "composeEmail"};
    QStringList out;
    for (const Call &call : m_calls)
        out << QString::fromLatin1(names[int(call.action)]) + QLatin1Char(' ') + call.arguments.join(QLatin1Char(' '));
    return out;
}
