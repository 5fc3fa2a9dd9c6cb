#include "platform/files/fake_file_source.h"

#include <algorithm>
#include <cstring>
#include <set>

class FakeFileSource::OpenFile final : public ChunkedFile
{
public:
    OpenFile(FakeFileSource &source, std::string path, const FileStamp &stamp)
        : m_source(source)
        , m_path(std::move(path))
        , m_stamp(stamp)
    { }

    [[nodiscard]] FileStamp stamp() const override { return m_stamp; }

    qint64 readAt(char *buffer, size_t size, quint64 offset) override
    {
        const File *f = m_source.find(m_path);
        if (!f)
            return -1;
        if (f->failReadsFrom >= 0 && offset >= quint64(f->failReadsFrom))
            return -1;
        if (offset >= f->bytes.size())
            return 0;
        size_t n = std::min(size, f->bytes.size() - size_t(offset));
        if (f->failReadsFrom >= 0)
            n = std::min(n, size_t(f->failReadsFrom) - size_t(offset));
        std::memcpy(buffer, f->bytes.data() + offset, n);
        m_source.m_bytesRead += qint64(n);
        return qint64(n);
    }

private:
    FakeFileSource &m_source;
    std::string m_path;
    FileStamp m_stamp;
};

FakeFileSource::File &FakeFileSource::put(const std::string &path, std::string bytes, qint64 modifiedNs)
{
    File &f = m_files[path];
    f = File();
    f.bytes = std::move(bytes);
    f.modifiedNs = modifiedNs;
    f.inode = m_nextInode++;
    return f;
}

void FakeFileSource::append(const std::string &path, std::string_view bytes, qint64 modifiedNs)
{
    File &f = m_files[path];
    if (f.inode == 0)
        f.inode = m_nextInode++;
    f.bytes.append(bytes);
    f.modifiedNs = modifiedNs;
}

void FakeFileSource::remove(const std::string &path)
{
    m_files.erase(path);
}

FakeFileSource::File *FakeFileSource::find(const std::string &path)
{
    const auto it = m_files.find(path);
    return it == m_files.end() ? nullptr : &it->second;
}

bool FakeFileSource::list(const std::string &folder, const EntryFn &entry)
{
    const std::string prefix = folder + '/';
    std::set<std::string> folders;
    bool any = false;
    for (auto it = m_files.lower_bound(prefix); it != m_files.end() && it->first.starts_with(prefix); ++it) {
        any = true;
        const std::string rest = it->first.substr(prefix.size());
        const size_t slash = rest.find('/');
        if (rest.empty() || rest[0] == '.')
            continue;
        if (slash == std::string::npos)
            entry(rest, false);
        else if (folders.insert(rest.substr(0, slash)).second)
            entry(rest.substr(0, slash), true);
    }
    return any;
}

std::optional<FileStamp> FakeFileSource::stat(const std::string &path)
{
    const File *f = find(path);
    if (!f || !f->regular)
        return std::nullopt;
    return FileStamp {1, f->inode, qint64(f->bytes.size()), f->modifiedNs};
}

std::unique_ptr<ChunkedFile> FakeFileSource::open(const std::string &path)
{
    const File *f = find(path);
    if (!f || !f->regular || f->openFails)
        return nullptr;
    ++m_opens;
    return std::make_unique<OpenFile>(*this, path, FileStamp {1, f->inode, qint64(f->bytes.size()), f->modifiedNs});
}

std::optional<std::string> FakeFileSource::readSmall(const std::string &path, size_t limit)
{
    const File *f = find(path);
    if (!f || !f->regular || f->openFails || f->bytes.size() > limit || f->failReadsFrom >= 0)
        return std::nullopt;
    ++m_opens;
    m_bytesRead += qint64(f->bytes.size());
    return f->bytes;
}
