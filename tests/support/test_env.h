#pragma once

#include <QByteArray>
#include <QString>

namespace testenv {

// The private root every test process runs in: HOME and the XDG folders point below it,
// so no test can touch the user's real files.
[[nodiscard]] QString root();

// Sets HOME, XDG_* and XDG_RUNTIME_DIR to fresh folders below a new temporary root.
// Called once by the test main before the application object exists.
void isolate();

// Removes the root and all below it, folders a test left read-only included, unless
// VELMORA_KEEP_TEST_DIRS is set. Called by the test main once the tests have run.
void cleanUp();

// A fresh empty folder below the root, unique per call.
[[nodiscard]] QString freshDir(const QString &hint = QStringLiteral("dir"));

// Writes bytes to a file, creating parent folders.
void writeFile(const QString &path, const QByteArray &bytes);
[[nodiscard]] QByteArray readFile(const QString &path);

// Another process's hold on a folder's lock, as a copy of the app stopped in a debugger keeps
// it (flock conflicts between open files, so a second open of the folder stands for it).
class HeldFolderLock final
{
public:
    explicit HeldFolderLock(const QString &folder);
    ~HeldFolderLock() { release(); }
    HeldFolderLock(const HeldFolderLock &) = delete;
    HeldFolderLock &operator=(const HeldFolderLock &) = delete;
    [[nodiscard]] bool isHeld() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};

// How often a whole file is written at a path: each save puts a new file in place under its
// name (renamed or exchanged in), which the folder's events show. For tests of how often a
// store saves, counted on the disk rather than asked of the store.
class SavesAt final
{
public:
    explicit SavesAt(const QString &path);
    ~SavesAt();
    SavesAt(const SavesAt &) = delete;
    SavesAt &operator=(const SavesAt &) = delete;
    // Saves seen since made; -1 when they could not all be counted (no watch, or events lost).
    [[nodiscard]] int count();

private:
    int m_fd = -1;
    QByteArray m_name;
    int m_count = 0;
};

} // namespace testenv
