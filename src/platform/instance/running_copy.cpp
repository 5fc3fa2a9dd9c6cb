#include "platform/instance/running_copy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

void RunningCopy::setOpenHandler(std::function<void()> handler)
{
    m_openHandler = std::move(handler);
    if (m_openWaiting && m_openHandler)
        requestOpen();
}

void RunningCopy::requestOpen()
{
    m_openWaiting = true;
    if (!m_openHandler || m_openQueued)
        return;
    // Queued, so the caller's reply leaves first and a flood of requests costs one open.
    m_openQueued = true;
    QMetaObject::invokeMethod(this, &RunningCopy::runOpen, Qt::QueuedConnection);
}

void RunningCopy::runOpen()
{
    m_openQueued = false;
    if (!m_openWaiting || !m_openHandler)
        return;
    m_openWaiting = false;
    m_openHandler();
}

QString RunningCopy::displayKey(const QString &display)
{
    const auto sanitized = [](QString text) {
        for (QChar &c : text) {
            if (c.unicode() >= 128 || !c.isLetterOrNumber())
                c = u'_';
        }
        return text;
    };
    // Digits as written, without leading zeros: no overflow can make two displays one.
    const auto number = [](const QString &digits) {
        qsizetype first = 0;
        while (first + 1 < digits.size() && digits.at(first) == u'0')
            ++first;
        return digits.mid(first);
    };
    const QString trimmed = display.trimmed();
    QString key;
    if (trimmed.isEmpty()) {
        key = QStringLiteral("none");
    } else {
        // [host]:display[.screen]; "unix" and an empty host both mean the local socket.
        static const QRegularExpression form(QStringLiteral("^(.*):([0-9]+)(?:\\.([0-9]+))?$"));
        const QRegularExpressionMatch m = form.match(trimmed);
        if (m.hasMatch()) {
            const QString host = m.captured(1);
            const bool local = host.isEmpty() || host == QLatin1String("unix");
            key = (local ? QString() : sanitized(host) + u'_') + number(m.captured(2));
            const QString screen = m.captured(3).isEmpty() ? QStringLiteral("0") : number(m.captured(3));
            if (screen != QLatin1String("0"))
                key += u'_' + screen;
        } else {
            key = sanitized(trimmed);
        }
    }
    // A bus name is at most 255 characters: an unusually long display is named by its digest.
    if (key.size() > 64)
        key = QString::fromLatin1(
            QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    return QStringLiteral("display_") + key;
}

QString RunningCopy::dataKey(const QString &dataFolder)
{
    // The folder as the file system knows it, also before the first launch has made it: the part
    // that exists with its links resolved, then the rest as written.
    QString path = QDir::cleanPath(QDir(dataFolder).absolutePath());
    QString rest;
    while (!QFileInfo::exists(path) && path != QLatin1String("/")) {
        rest.prepend(u'/' + QFileInfo(path).fileName());
        path = QFileInfo(path).absolutePath();
    }
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString folder = QDir::cleanPath((real.isEmpty() ? path : real) + rest);
    return QStringLiteral("data_")
        + QString::fromLatin1(
            QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(16));
}
