/*
 * Gives the shelf tests readable QString output, a one-call way to create files, and LogCapture,
 * which sends DebugLog to a file of its own while it lives and reads that file back on request.
 */
#pragma once

#include "core/debug_log.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Readable QStrings in expectations and their messages.
inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace shelftest {

inline QString makeFile(const QString &folder, const QString &name, const QByteArray &bytes = "x")
{
    const QString path = folder + QLatin1Char('/') + name;
    testenv::writeFile(path, bytes);
    return path;
}

// Debug log lines written during a test.
class LogCapture
{
public:
    LogCapture()
        : m_path(testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log"))
    {
        DebugLog::configureForTesting(m_path);
    }
    // Passes no path instead of the earlier one, so captures must not be nested.
    ~LogCapture() { DebugLog::configureForTesting(std::nullopt); }
    // The messages, without their time stamps.
    [[nodiscard]] QStringList lines() const
    {
        // Pending messages have to reach the file before it is read.
        DebugLog::flush();
        QStringList out;
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        // A line "12:00:01 shelf: x" becomes "shelf: x", because section keeps what follows the
        // first space.
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out.append(QString::fromUtf8(line).section(QLatin1Char(' '), 1));
        return out;
    }

private:
    QString m_path;
};

} // namespace shelftest
