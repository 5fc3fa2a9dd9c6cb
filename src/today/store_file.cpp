#include "today/store_file.h"
#include "platform/files/whole_file.h"

#include "core/debug_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

StoreFile::StoreFile(QString path)
    : m_path(std::move(path))
{ }

std::optional<QByteArray> StoreFile::read()
{
    QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink()) {
        m_state = LoadState::missing;
        return std::nullopt;
    }
    QFile file(m_path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        m_state = LoadState::unreadable;
        m_readError = info.isDir() ? QStringLiteral("is a folder") : file.errorString();
        DebugLog::write([&] {
            return QStringLiteral("stores: cannot read %1 (%2); it will not be written over").arg(m_path, m_readError);
        });
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_state = LoadState::unreadable;
        m_readError = file.errorString();
        return std::nullopt;
    }
    m_state = LoadState::loaded;
    return bytes;
}

void StoreFile::keepAside(const QDateTime &now, const QString &reason)
{
    if (const auto aside = WholeFile::keepAside(m_path, now)) {
        m_state = LoadState::undecodable;
        m_keptAside = *aside;
        qWarning(
            "%s could not be decoded (%s); kept as %s", qPrintable(m_path), qPrintable(reason), qPrintable(*aside));
    } else {
        m_state = LoadState::unreadable;
        m_readError = QStringLiteral("could not be decoded (%1) nor moved aside").arg(reason);
        qWarning("%s %s; it will not be written over", qPrintable(m_path), qPrintable(m_readError));
    }
}

Result<> StoreFile::write(const QByteArray &bytes)
{
    if (m_state == LoadState::unreadable)
        return Result<>::failure(
            QStringLiteral("%1 could not be read (%2) and is left as it is").arg(m_path, m_readError));
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    return WholeFile::replace(m_path, bytes);
}

std::optional<QDateTime> StoreFile::modificationTime() const
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime time = info.fileTime(QFileDevice::FileModificationTime);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

namespace StoreDates {

double toReference(const QDateTime &date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - static_cast<double>(kReferenceEpochSeconds);
}

std::optional<QDateTime> fromReference(double seconds)
{
    const double ms = std::round((seconds + static_cast<double>(kReferenceEpochSeconds)) * 1000.0);
    // Beyond a few hundred thousand years a date is no date, and beyond 2^63 it has no integer.
    constexpr double kLimitMs = 8.64e15;
    if (!std::isfinite(ms) || std::fabs(ms) > kLimitMs)
        return std::nullopt;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace StoreDates

namespace StoreJson {

// The canonical 36-character form, either case; braces and other spellings are refused.
std::optional<QUuid> uuidFrom(const QJsonValue &value)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!value.isString() || !pattern.match(value.toString()).hasMatch())
        return std::nullopt;
    return QUuid::fromString(value.toString());
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QDateTime> dateFrom(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return StoreDates::fromReference(value.toDouble());
}

bool forEachRecord(const QByteArray &bytes, const QString &noun,
    const std::function<QString(const QJsonObject &)> &record, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    if (!doc.isArray())
        return fail(QStringLiteral("not a list"));
    const QJsonArray array = doc.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString refused
            = array.at(i).isObject() ? record(array.at(i).toObject()) : QStringLiteral("is incomplete");
        if (!refused.isEmpty())
            return fail(QStringLiteral("%1 %2 %3").arg(noun).arg(i).arg(refused));
    }
    return true;
}

} // namespace StoreJson
