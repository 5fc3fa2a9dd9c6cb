#pragma once

#include "platform/files/shared_save.h"
#include "platform/files/store_file.h"
#include "platform/files/whole_file.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

// The store's file on disk, which other copies of the app may write too (one home, two
// displays): a write merges with what they saved since (SharedSave) and replaces the file whole
// (WholeFile). Its first read removes what saves cut short left beside it; its first write makes
// its folder.
class DiskStoreFile final : public StoreFile
{
public:
    DiskStoreFile(QString path, const Options &options);

    [[nodiscard]] Read read(const QDateTime &now) override;
    void unusable(const QDateTime &now, const QString &why) override;
    [[nodiscard]] Result<> write(const QDateTime &now, const SharedSave::Merge &merge) override;
    [[nodiscard]] std::optional<QDateTime> modificationTime() const override;
    [[nodiscard]] std::shared_ptr<StoreFile> beside(const QString &name, Use use) const override;

private:
    // Keeps what is at the path aside now; false, and left for the run, when it cannot be.
    bool keepAside(const QDateTime &at, const QString &why);
    // What a save found and cannot use: kept aside or left as the options say; true when moved.
    bool unusableAtSave(const QDateTime &at, WholeFile::Outcome outcome, const QString &why);

    const Options m_options;
    SharedSave m_shared; // used on the save worker only, after the read
    // Before the first write: when the file that is to be moved was found. Set before the
    // first save, then the worker's.
    std::optional<QDateTime> m_asideAt;
};
