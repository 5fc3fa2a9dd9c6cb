#include "platform/files/file_source.h"

#include <algorithm>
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
    LinuxChunkedFile(int fd, const FileStamp &stamp)
        : m_fd(fd)
        , m_stamp(stamp)
    { }
    ~LinuxChunkedFile() override { ::close(m_fd); }
    LinuxChunkedFile(const LinuxChunkedFile &) = delete;
    LinuxChunkedFile &operator=(const LinuxChunkedFile &) = delete;

    [[nodiscard]] FileStamp stamp() const override { return m_stamp; }

    qint64 readAt(char *buffer, size_t size, quint64 offset) override
    {
        for (;;) {
            const ssize_t n = ::pread(m_fd, buffer, size, off_t(offset));
            if (n >= 0)
                return n;
            if (errno != EINTR)
                return -1;
        }
    }

private:
    int m_fd;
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
        // Non-blocking, so a FIFO put in a file's place cannot hold the open; refused below.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return nullptr;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<LinuxChunkedFile>(fd, stampOf(st));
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

std::optional<std::string> readSmall(FileSource &source, const std::string &path, size_t limit)
{
    const auto file = source.open(path);
    if (!file || file->stamp().size < 0 || quint64(file->stamp().size) > limit)
        return std::nullopt;
    // Room for one byte more than the file had, which tells a file that grew since it was opened.
    std::string bytes(size_t(file->stamp().size) + 1, '\0');
    size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > limit)
                return std::nullopt;
            bytes.resize(std::min(limit + 1, have * 2));
        }
        const qint64 n = file->readAt(bytes.data() + have, bytes.size() - have, have);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        have += size_t(n);
    }
    bytes.resize(have);
    return bytes;
}

} // namespace FileTree
