#pragma once

#include "platform/files/store_file.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

// A store's file on disk that is read and never written, moved or tidied, nor its folder made:
// what the store changes lasts for the run only.
class ReadOnlyStoreFile final : public StoreFile
{
public:
    ReadOnlyStoreFile(QString path, const Options &options);

    [[nodiscard]] Read read(const QDateTime &now) override;
    void unusable(const QDateTime &now, const QString &why) override;
    [[nodiscard]] Result<> write(const QDateTime &now, const SharedSave::Merge &merge) override;
    [[nodiscard]] std::optional<QDateTime> modificationTime() const override;
    [[nodiscard]] bool writes() const override { return false; }
    [[nodiscard]] std::shared_ptr<StoreFile> beside(const QString &name, Use use) const override;

private:
    const Options m_options;
};
