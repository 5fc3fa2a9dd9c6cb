#pragma once

#include "platform/files/store_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

// A store's file held in memory for the run and never on disk: it starts with the given content
// (or none), and each write replaces it. No other copy writes it.
class MemoryStoreFile final : public StoreFile
{
public:
    // `path`: the name the store shows for its file; `modified`: when `bytes` were written.
    explicit MemoryStoreFile(QString path, std::optional<QByteArray> bytes = {}, QDateTime modified = {});

    [[nodiscard]] Read read(const QDateTime &now) override;
    void unusable(const QDateTime &now, const QString &why) override;
    [[nodiscard]] Result<> write(const QDateTime &now, const SharedSave::Merge &merge) override;
    [[nodiscard]] std::optional<QDateTime> modificationTime() const override;
    [[nodiscard]] std::shared_ptr<StoreFile> beside(const QString &name, Use use) const override;

    // What the file holds now.
    [[nodiscard]] std::optional<QByteArray> bytes() const;

private:
    // Saves write on their worker while the store's thread may read.
    mutable std::mutex m_bytesLock;
    std::optional<QByteArray> m_bytes;
    QDateTime m_modified;
};
