/*
 * Guards a store's JSON file against loss and converts the dates and ids inside it. StoreFile
 * loads the bytes and records in m_state how that went; a caller that cannot decode them calls
 * keepAside(), and write() consults the state before it hands the merge to SharedSave. So read()
 * has to come before the first write() for the refusal to take effect. MemoryStoreFile plays the
 * same part with bytes held under a mutex. The StoreJson helpers walk a list of records and check
 * its fields, leaving the number-to-date step to StoreDates.
 */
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

// m_shared is built from m_path, as the parameter has been moved from by then; m_path must stay
// declared ahead of m_shared.
StoreFile::StoreFile(QString path, qint64 maxBytes)
    : m_path(std::move(path))
    , m_maxBytes(maxBytes)
    , m_shared(m_path, maxBytes)
{ }

std::optional<QByteArray> StoreFile::read(const QDateTime &now)
{
    WholeFile::removeLeftovers(m_path);
    m_shared.noteLoading();
    WholeFile::Read read = WholeFile::read(m_path, m_maxBytes);
    // A case that returns has settled m_state itself; a case that breaks falls to the shared
    // ending below, which marks the file unreadable and so blocks write() from then on.
    switch (read.outcome) {
    case WholeFile::Outcome::opened:
        m_state = LoadState::loaded;
        return std::move(read.bytes);
    case WholeFile::Outcome::missing:
        // A link to nothing is the user's: a save would land wherever it points.
        if (!QFileInfo(m_path).isSymLink()) {
            m_state = LoadState::missing;
            return std::nullopt;
        }
        read.error = QStringLiteral("a link to nothing");
        break;
    case WholeFile::Outcome::refused:
    case WholeFile::Outcome::tooLarge:
        // Never read, so never decoded: kept aside like a file that could not be.
        keepAside(now, read.error);
        return std::nullopt;
    case WholeFile::Outcome::failed:
        break;
    }
    m_state = LoadState::unreadable;
    m_readError = read.error;
    DebugLog::write([&] {
        return QStringLiteral("stores: cannot read %1 (%2); it will not be written over").arg(m_path, m_readError);
    });
    return std::nullopt;
}

void StoreFile::keepAside(const QDateTime &now, const QString &reason)
{
    // The state follows from whether the move worked. Moved, the path is free and write() may go
    // ahead; not moved, the old bytes are still there, and `unreadable` makes write() refuse.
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

Result<> StoreFile::write(const SharedSave::Merge &merge)
{
    // An `undecodable` file does not stop a save: it has already been moved off this path.
    if (m_state == LoadState::unreadable)
        return Result<>::failure(
            QStringLiteral("%1 could not be read (%2) and is left as it is").arg(m_path, m_readError));
    return m_shared.save(merge);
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

MemoryStoreFile::MemoryStoreFile(QString path, std::optional<QByteArray> bytes, QDateTime modified)
    : m_path(std::move(path))
    , m_bytes(std::move(bytes))
    , m_modified(std::move(modified))
{ }

std::optional<QByteArray> MemoryStoreFile::read(const QDateTime &)
{
    const std::lock_guard guard(m_lock);
    // An empty byte array still counts as loaded; only the lack of one means there is no file.
    m_state = m_bytes ? LoadState::loaded : LoadState::missing;
    return m_bytes;
}

StoreStorage::LoadState MemoryStoreFile::state() const
{
    const std::lock_guard guard(m_lock);
    return m_state;
}

void MemoryStoreFile::keepAside(const QDateTime &, const QString &)
{
    const std::lock_guard guard(m_lock);
    m_bytes.reset();
    m_state = LoadState::undecodable;
}

Result<> MemoryStoreFile::write(const SharedSave::Merge &merge)
{
    // No other copy writes here: the store's own content is all there is.
    QByteArray bytes = merge(std::nullopt);
    // merge has run before the lock is taken: it is the caller's code, and if it called back into
    // this object it would wait for a lock its own thread holds.
    const std::lock_guard guard(m_lock);
    m_bytes = std::move(bytes);
    m_state = LoadState::loaded;
    return Result<>::success();
}

std::optional<QByteArray> MemoryStoreFile::bytes() const
{
    const std::lock_guard guard(m_lock);
    return m_bytes;
}

std::optional<QDateTime> MemoryStoreFile::modificationTime() const
{
    const std::lock_guard guard(m_lock);
    if (!m_bytes || !m_modified.isValid())
        return std::nullopt;
    return m_modified;
}

namespace StoreDates {

double toReference(const QDateTime &date)
{
    // Milliseconds become fractional seconds, then the epoch moves from 1970 to 2001: 978307201500
    // ms gives 978307201.5 - 978307200 = 1.5.
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - static_cast<double>(kReferenceEpochSeconds);
}

std::optional<QDateTime> fromReference(double seconds)
{
    // Rounded, not cut, because a fraction held in a double can fall just short of its
    // millisecond. 1.5 comes back as 978307201500.
    const double ms = std::round((seconds + static_cast<double>(kReferenceEpochSeconds)) * 1000.0);
    // Beyond a few hundred thousand years a date is no date, and beyond 2^63 it has no integer.
    constexpr double kLimitMs = 8.64e15;
    // This must come before the cast below: turning a NaN or an out-of-range double into an
    // integer is undefined behaviour.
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
    // Never destroyed: a save that runs while exit() ends the process reads what another copy wrote.
    static const auto *const pattern = new QRegularExpression(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // The pattern does the refusing, since QUuid::fromString() would also take an id in braces.
    if (!value.isString() || !pattern->match(value.toString()).hasMatch())
        return std::nullopt;
    return QUuid::fromString(value.toString());
}

QString uuidText(const QUuid &id)
{
    // Qt writes the hexadecimal digits in lower case, hence toUpper().
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QDateTime> dateFrom(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return StoreDates::fromReference(value.toDouble());
}

// Records reach `record` in file order, before the rest of the list is checked. On false, whatever
// the callback has gathered so far is a partial list for the caller to drop. An empty list
// succeeds without a call.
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
        // An element that is not an object is refused here, so the callback can count on getting
        // one.
        const QString refused
            = array.at(i).isObject() ? record(array.at(i).toObject()) : QStringLiteral("is incomplete");
        // The index counts from 0: a third task without a title is reported as "task 2 is
        // incomplete".
        if (!refused.isEmpty())
            return fail(QStringLiteral("%1 %2 %3").arg(noun).arg(i).arg(refused));
    }
    return true;
}

} // namespace StoreJson
