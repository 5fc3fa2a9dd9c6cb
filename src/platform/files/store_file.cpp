#include "platform/files/store_file.h"

#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// When the file at path last changed, when there is one and that can be read.
std::optional<QDateTime> changedAt(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime time = info.fileTime(QFileDevice::FileModificationTime);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString besidePath(const QString &path, const QString &name)
{
    return QFileInfo(path).dir().filePath(name);
}

} // namespace

StoreFile::StoreFile(QString path)
    : m_path(std::move(path))
{ }

StoreFile::~StoreFile() = default;

StoreFile::State StoreFile::state() const
{
    const std::lock_guard guard(m_lock);
    return m_state;
}

QString StoreFile::keptAsidePath() const
{
    const std::lock_guard guard(m_lock);
    return m_keptAside;
}

std::optional<QString> StoreFile::takeKeptAside()
{
    const std::lock_guard guard(m_lock);
    if (m_keptAside.isEmpty() || std::exchange(m_keptAsideTold, true))
        return std::nullopt;
    return m_keptAside;
}

QString StoreFile::unusableLine(const QString &why) const
{
    const std::lock_guard guard(m_lock);
    QString line = QStringLiteral("%1 could not be read (%2)").arg(m_path, why);
    if (!m_keptAside.isEmpty())
        line += QStringLiteral("; kept as ") + m_keptAside;
    else if (m_state == State::keptAside)
        line += QStringLiteral("; it is kept aside before it is written over");
    else if (m_state == State::left)
        line += QStringLiteral("; it will not be written over");
    return line;
}

void StoreFile::setState(State state)
{
    const std::lock_guard guard(m_lock);
    m_state = state;
}

void StoreFile::setKeptAside(const QString &aside)
{
    const std::lock_guard guard(m_lock);
    m_state = State::keptAside;
    m_keptAside = aside;
    m_keptAsideTold = false;
}

void StoreFile::leave(const QString &why)
{
    const std::lock_guard guard(m_lock);
    m_state = State::left;
    m_leftBecause = why;
}

QString StoreFile::leftBecause() const
{
    const std::lock_guard guard(m_lock);
    return m_leftBecause;
}

DiskStoreFile::DiskStoreFile(QString path, const Options &options)
    : StoreFile(std::move(path))
    , m_options(options)
    , m_shared(this->path(), options.maxBytes)
{ }

StoreFile::Read DiskStoreFile::read(const QDateTime &now)
{
    const QFileInfo info(path());
    if (m_options.isStoreFile)
        WholeFile::removeLeftovers(
            info.absolutePath(), [isStore = m_options.isStoreFile](QStringView name) { return isStore(name); });
    else
        WholeFile::removeLeftovers(path());
    m_shared.noteLoading();
    WholeFile::Read read = WholeFile::read(path(), m_options.maxBytes);
    switch (read.outcome) {
    case WholeFile::Outcome::opened:
        setState(State::loaded);
        return std::optional<QByteArray>(std::move(read.bytes));
    case WholeFile::Outcome::missing:
        // A link to nothing is the user's: a save would land wherever it points.
        if (m_options.unreadable == Unreadable::left && info.isSymLink()) {
            read.error = QStringLiteral("is a link to nothing");
            leave(read.error);
            return Read::failure(read.error);
        }
        setState(State::missing);
        return std::optional<QByteArray>();
    case WholeFile::Outcome::refused:
    case WholeFile::Outcome::tooLarge:
        // Never read, so never decoded: kept aside like a file that could not be.
        keepAside(now, read.error);
        break;
    case WholeFile::Outcome::failed:
        if (m_options.unreadable == Unreadable::keptAside)
            keepAside(now, read.error);
        else
            leave(read.error);
        break;
    }
    return Read::failure(read.error);
}

void DiskStoreFile::keepAside(const QDateTime &now, const QString &why)
{
    if (m_options.keepAside == KeepAside::atLoad) {
        moveAside(now, why);
        return;
    }
    m_asideAt = now;
    setState(State::keptAside);
}

bool DiskStoreFile::moveAside(const QDateTime &at, const QString &why)
{
    const Result<QString> aside = WholeFile::keepAside(path(), at);
    if (aside) {
        setKeptAside(*aside);
        return true;
    }
    leave(QStringLiteral("%1; it could not be moved aside: %2").arg(why, aside.error()));
    return false;
}

bool DiskStoreFile::unusableAtSave(const QDateTime &at, WholeFile::Outcome outcome, const QString &why)
{
    if (outcome == WholeFile::Outcome::failed && m_options.unreadable == Unreadable::left) {
        leave(why);
        qWarning("%s", qPrintable(unusableLine(why)));
        return false;
    }
    // Kept for the user exactly as at the load: what another program wrote is never lost to a save.
    const bool moved = moveAside(at, why);
    qWarning("%s", qPrintable(unusableLine(why)));
    return moved;
}

Result<> DiskStoreFile::write(const QDateTime &now, const SharedSave::Merge &merge)
{
    if (const std::optional<QDateTime> at = std::exchange(m_asideAt, std::nullopt)) {
        struct stat st
        {
        };
        // Whatever is there now, a link or a folder too; nothing when it has gone meanwhile.
        if (::lstat(QFile::encodeName(path()).constData(), &st) == 0)
            moveAside(*at, QStringLiteral("not usable"));
    }
    if (state() == State::left)
        return Result<>::failure(QStringLiteral("%1 is left as it is (%2)").arg(path(), leftBecause()));
    return m_shared.save(merge,
        [this, &now](WholeFile::Outcome outcome, const QString &why) { return unusableAtSave(now, outcome, why); });
}

std::optional<QDateTime> DiskStoreFile::modificationTime() const
{
    return changedAt(path());
}

std::shared_ptr<StoreFile> DiskStoreFile::beside(const QString &name, Use use) const
{
    if (use == Use::onlyRead)
        return std::make_shared<ReadOnlyStoreFile>(besidePath(path(), name), m_options);
    return std::make_shared<DiskStoreFile>(besidePath(path(), name), m_options);
}

ReadOnlyStoreFile::ReadOnlyStoreFile(QString path, const Options &options)
    : StoreFile(std::move(path))
    , m_options(options)
{ }

StoreFile::Read ReadOnlyStoreFile::read(const QDateTime &)
{
    WholeFile::Read read = WholeFile::read(path(), m_options.maxBytes);
    switch (read.outcome) {
    case WholeFile::Outcome::opened:
        setState(State::loaded);
        return std::optional<QByteArray>(std::move(read.bytes));
    case WholeFile::Outcome::missing:
        setState(State::missing);
        return std::optional<QByteArray>();
    default:
        leave(read.error);
        return Read::failure(read.error);
    }
}

void ReadOnlyStoreFile::keepAside(const QDateTime &, const QString &why)
{
    leave(why);
}

Result<> ReadOnlyStoreFile::write(const QDateTime &, const SharedSave::Merge &)
{
    return Result<>::failure(QStringLiteral("%1 is only read in this run").arg(path()));
}

std::optional<QDateTime> ReadOnlyStoreFile::modificationTime() const
{
    return changedAt(path());
}

std::shared_ptr<StoreFile> ReadOnlyStoreFile::beside(const QString &name, Use) const
{
    return std::make_shared<ReadOnlyStoreFile>(besidePath(path(), name), m_options);
}

MemoryStoreFile::MemoryStoreFile(QString path, std::optional<QByteArray> bytes, QDateTime modified)
    : StoreFile(std::move(path))
    , m_bytes(std::move(bytes))
    , m_modified(std::move(modified))
{ }

StoreFile::Read MemoryStoreFile::read(const QDateTime &)
{
    const std::lock_guard guard(m_bytesLock);
    setState(m_bytes ? State::loaded : State::missing);
    return m_bytes;
}

void MemoryStoreFile::keepAside(const QDateTime &, const QString &)
{
    const std::lock_guard guard(m_bytesLock);
    m_bytes.reset();
    setState(State::keptAside);
}

Result<> MemoryStoreFile::write(const QDateTime &, const SharedSave::Merge &merge)
{
    // No other copy writes here: the store's own content is all there is.
    std::optional<QByteArray> bytes = merge(std::nullopt);
    const std::lock_guard guard(m_bytesLock);
    m_bytes = std::move(bytes);
    return Result<>::success();
}

std::optional<QDateTime> MemoryStoreFile::modificationTime() const
{
    const std::lock_guard guard(m_bytesLock);
    if (!m_bytes || !m_modified.isValid())
        return std::nullopt;
    return m_modified;
}

std::shared_ptr<StoreFile> MemoryStoreFile::beside(const QString &name, Use) const
{
    return std::make_shared<MemoryStoreFile>(besidePath(path(), name));
}

std::optional<QByteArray> MemoryStoreFile::bytes() const
{
    const std::lock_guard guard(m_bytesLock);
    return m_bytes;
}
