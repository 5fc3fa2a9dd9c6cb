#pragma once

#include "platform/files/shared_save.h"
#include "platform/files/whole_file.h"
#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <mutex>
#include <optional>

// Where the shelf keeps its list: read once at the start, then kept aside and written on the
// shelf's save thread alone.
class ShelfFile
{
public:
    virtual ~ShelfFile() = default;

    [[nodiscard]] virtual const QString &path() const = 0;
    // The whole file, after the temporaries of saves that were cut short are removed.
    [[nodiscard]] virtual WholeFile::Read read(qint64 maxBytes) = 0;
    // Moves the file out of the way before a save replaces what could not be read: its new
    // name, or why it could not be moved; nothing when there is no file.
    [[nodiscard]] virtual std::optional<Result<QString>> keepAside(const QDateTime &at) = 0;
    // Writes what merge gives; merge gets the bytes another copy of the app saved since this
    // one last read or wrote the file, if it did.
    [[nodiscard]] virtual Result<> save(const SharedSave::Merge &merge) = 0;
};

// The shelf's file on disk, shared with other copies of the app.
class DiskShelfFile final : public ShelfFile
{
public:
    DiskShelfFile(QString path, qint64 maxBytes);

    [[nodiscard]] const QString &path() const override { return m_path; }
    [[nodiscard]] WholeFile::Read read(qint64 maxBytes) override;
    [[nodiscard]] std::optional<Result<QString>> keepAside(const QDateTime &at) override;
    [[nodiscard]] Result<> save(const SharedSave::Merge &merge) override;

private:
    QString m_path;
    SharedSave m_shared;
};

// A list kept in memory for the run, never on disk: a run that must leave the user's files alone.
class MemoryShelfFile final : public ShelfFile
{
public:
    // `path`: the name the shelf shows for its file.
    explicit MemoryShelfFile(QString path);

    [[nodiscard]] const QString &path() const override { return m_path; }
    [[nodiscard]] WholeFile::Read read(qint64 maxBytes) override;
    [[nodiscard]] std::optional<Result<QString>> keepAside(const QDateTime &at) override;
    [[nodiscard]] Result<> save(const SharedSave::Merge &merge) override;

    // What the last save wrote.
    [[nodiscard]] std::optional<QByteArray> bytes() const;

private:
    QString m_path;
    mutable std::mutex m_lock; // saves come from the save thread
    std::optional<QByteArray> m_bytes;
};
