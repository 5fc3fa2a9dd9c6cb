#pragma once

#include "platform/desktop/desktop_opener.h"

#include <QList>

// Records every call instead of reaching the desktop.
class FakeDesktopOpener final : public DesktopOpener
{
    Q_OBJECT
public:
    enum class Action { openUrl, revealFiles, openFile, launchDesktopEntry, composeEmail };
    struct Call
    {
        Action action;
        QStringList arguments;
        bool operator==(const Call &) const = default;
    };

    explicit FakeDesktopOpener(QObject *parent = nullptr);
    ~FakeDesktopOpener() override;

    void openUrl(const QUrl &url) override;
    void revealFiles(const QStringList &paths) override;
    void openFile(const QString &path) override;
    void launchDesktopEntry(const QString &idOrPath) override;
    // Recorded as subject, body, then the attachments.
    void composeEmail(const QString &subject, const QString &body, const QStringList &attachments) override;

    [[nodiscard]] const QList<Call> &calls() const { return m_calls; }
    // One line per call, "openUrl https://…" or "revealFiles /a/b /c/d", for readable expectations.
    [[nodiscard]] QStringList lines() const;
    void clear() { m_calls.clear(); }
    // Every later call also reports this failure, as the desktop would; empty = succeed again.
    void setFailure(const QString &message) { m_failure = message; }

private:
    void record(Action action, const QStringList &arguments);

    QList<Call> m_calls;
    QString m_failure;
};
