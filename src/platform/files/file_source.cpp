#include "platform/files/file_source.h"

#include "platform/files/whole_file.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStamp stampOf(const struct stat &st)
{
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
        qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

class LinuxChunkedFile final : public ChunkedFile
{
public:
    LinuxChunkedFile(WholeFile::OpenFile file, const FileStamp &stamp)
        : m_file(std::move(file))
        , m_stamp(stamp)
    { }

    [[nodiscard]] FileStamp stamp() const override { return m_stamp; }

    qint64 readAt(char *buffer, size_t size, quint64 offset) override
    {
        for (;;) {
            const ssize_t n = ::pread(m_file.fd(), buffer, size, off_t(offset));
            if (n >= 0)
                return n;
            if (errno != EINTR)
                return -1;
        }
    }

private:
    WholeFile::OpenFile m_file;
    FileStamp m_stamp;
};

class LinuxFileSource final : public FileSource
{
public:
    bool list(const std::string &folder, const EntryFn &entry) override
    {
        DIR *dir = ::opendir(folder.c_str());
        if (!dir)
            return false;
        const int dirFd = ::dirfd(dir);
        while (const dirent *e = ::readdir(dir)) {
            if (e->d_name[0] == '.')
                continue; // hidden entries, "." and ".."
            bool isFolder = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN) {
                struct stat st;
                isFolder = ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            entry(std::string_view(e->d_name), isFolder);
        }
        ::closedir(dir);
        return true;
    }

    std::optional<FileStamp> stat(const std::string &path) override
    {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return stampOf(st);
    }

    std::unique_ptr<ChunkedFile> open(const std::string &path) override
    {
        // The app's one way to open a file others write: never waits, regular files only.
        WholeFile::Opened opened = WholeFile::openNative(QByteArray::fromStdString(path), -1);
        struct stat st;
        if (opened.outcome != WholeFile::Outcome::opened || ::fstat(opened.file.fd(), &st) != 0)
            return nullptr;
        return std::make_unique<LinuxChunkedFile>(std::move(opened.file), stampOf(st));
    }

    std::optional<std::string> readSmall(const std::string &path, size_t limit) override
    {
        const WholeFile::Read read = WholeFile::readNative(QByteArray::fromStdString(path), qint64(limit));
        if (!read)
            return std::nullopt;
        return read.bytes.toStdString();
    }
};

void walkLevel(FileSource &source, const std::string &folder,
    const std::function<void(const std::string &, std::string_view)> &file, int depth)
{
    if (depth > 32)
        return;
    source.list(folder, [&](std::string_view name, bool isFolder) {
        std::string path;
        path.reserve(folder.size() + 1 + name.size());
        path.append(folder).append(1, '/').append(name);
        if (isFolder)
            walkLevel(source, path, file, depth + 1);
        else
            file(path, name);
    });
}

} // namespace

FileSource &FileSource::system()
{
    static LinuxFileSource source;
    return source;
}

namespace FileTree {

void walk(FileSource &source, const std::string &folder,
    const std::function<void(const std::string &path, std::string_view name)> &file)
{
    walkLevel(source, folder, file, 0);
}

} // namespace FileTree
