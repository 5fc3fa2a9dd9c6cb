#pragma once

#include "platform/files/file_watch.h"

#include <QStringList>

// A watch the test drives: it keeps the watched paths and reports changes when told to.
class FakeFileWatch final : public FileWatch
{
    Q_OBJECT
public:
    using FileWatch::FileWatch;

    bool watchFolder(const QString &path) override;
    bool watchFile(const QString &path) override;
    [[nodiscard]] bool isWatchingFile(const QString &path) const override { return m_files.contains(path); }
    bool watchFileUse(const QString &path) override;

    [[nodiscard]] const QStringList &folders() const { return m_folders; }
    [[nodiscard]] const QStringList &files() const { return m_files; }
    void changeFile(const QString &path) { emit fileChanged(path); }
    // A file deleted and made again, or replaced: out of the watch, and its folder reports the
    // entry going and coming, then the change.
    void replaceFile(const QString &path, const QString &folder);

private:
    bool add(QStringList &list, const QString &path);

    QStringList m_folders;
    QStringList m_files;
    QStringList m_uses;
};
