/*
 * Turns the kernel's text counters into CPU, memory and network figures, and a volume's block
 * counts into disk space. For the three text sources, a kept-open file is reread from its start,
 * cut to a size limit, and handed to a pure parser that works on bytes alone, so parsing can be
 * exercised without a real /proc. Errors travel up as failed results carrying a message; no
 * partial figures are returned beside them. State that lasts between calls is the open files and
 * the remembered answers on which interfaces are bridges, and no lock guards either here. The
 * calls do not depend on one another's order.
 */
#include "platform/procfs/procfs_system_counters.h"

#include "platform/procfs/proc_files.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// Walks whitespace-separated fields of one line.
class Fields
{
public:
    Fields(const char *begin, const char *end)
        : m_p(begin)
        , m_end(end)
    { }
    // The next field, empty at the end of the line.
    QByteArrayView next()
    {
        // A run of blanks counts as one separator, so the padding that aligns /proc columns yields
        // no empty fields.
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t'))
            ++m_p;
        const char *start = m_p;
        while (m_p < m_end && *m_p != ' ' && *m_p != '\t')
            ++m_p;
        return QByteArrayView(start, m_p - start);
    }

private:
    const char *m_p;
    const char *m_end;
};

// Calls f with the start and end of each line, newline excluded, until f returns false. A last
// line without a newline is still delivered; empty text gives no call.
template <typename F> void forEachLine(const QByteArray &text, F &&f)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        if (!f(p, eol))
            return;
        p = eol + 1;
    }
}

} // namespace

namespace ProcText {

Result<QList<CpuTimes>> parseCpuTimes(const QByteArray &text)
{
    QList<CpuTimes> cpus;
    bool malformed = false;
    // The summary line "cpu  ..." is passed over because its fourth character is a blank, not a
    // digit; only "cpu0", "cpu1" and so on are taken.
    forEachLine(text, [&](const char *b, const char *e) {
        // "cpuN user nice system idle iowait irq softirq steal guest guest_nice"
        if (e - b < 4 || std::memcmp(b, "cpu", 3) != 0 || b[3] < '0' || b[3] > '9')
            return true;
        Fields f(b, e);
        f.next(); // the name
        // Fields a shorter line lacks stay zero: with seven numbers, v[7] is 0. Guest times, after
        // the eighth, are not read.
        quint64 v[8] = {};
        int n = 0;
        for (; n < 8; ++n) {
            const QByteArrayView field = f.next();
            if (field.isEmpty())
                break;
            if (!ProcFiles::parseCount(field, v[n])) {
                malformed = true;
                return false;
            }
        }
        if (n < 4) { // kernels before 2.6 had four fields; fewer is not this file
            malformed = true;
            return false;
        }
        cpus.append(CpuTimes {qint64(v[0]), qint64(v[1]), qint64(v[2]), qint64(v[3]), qint64(v[4]), qint64(v[5]),
            qint64(v[6]), qint64(v[7])});
        return true;
    });
    // One bad line fails the whole read, even when good CPUs were already collected, so a caller
    // never mistakes a shortened list for the full set.
    if (malformed)
        return Result<QList<CpuTimes>>::failure(QStringLiteral("malformed cpu line in /proc/stat"));
    if (cpus.isEmpty())
        return Result<QList<CpuTimes>>::failure(QStringLiteral("no cpu lines in /proc/stat"));
    return cpus;
}

Result<MemoryFigures> parseMemInfo(const QByteArray &text)
{
    std::optional<quint64> total;
    std::optional<quint64> available;
    forEachLine(text, [&](const char *b, const char *e) {
        std::optional<quint64> *target = nullptr;
        Fields f(b, e);
        const QByteArrayView key = f.next();
        if (key == "MemTotal:")
            target = &total;
        else if (key == "MemAvailable:")
            target = &available;
        else
            return true;
        quint64 kb = 0;
        // The target is set only when both number and unit fit. A line with another unit leaves it
        // empty, which ends in the failure below rather than in a figure of the wrong scale.
        if (ProcFiles::parseCount(f.next(), kb) && f.next() == "kB")
            *target = kb;
        // Stops at the line that completes the pair, sparing the rest of the text.
        return !(total && available);
    });
    if (!total || !available)
        return Result<MemoryFigures>::failure(QStringLiteral("no MemTotal or MemAvailable in /proc/meminfo"));
    // From kB to bytes: 16000000 kB becomes 16384000000.
    return MemoryFigures {qint64(*total * 1024), qint64(*available * 1024)};
}

// Text with no interface lines is a success with an empty list, unlike the CPU parser, which fails
// when it finds none.
Result<QList<InterfaceBytes>> parseNetDev(const QByteArray &text)
{
    QList<InterfaceBytes> out;
    bool malformed = false;
    forEachLine(text, [&](const char *b, const char *e) {
        // " name: rx_bytes packets errs drop fifo frame compressed multicast tx_bytes ..."; the
        // header lines have a '|' and no ':'.
        const char *colon = static_cast<const char *>(std::memchr(b, ':', size_t(e - b)));
        if (!colon)
            return true;
        InterfaceBytes entry;
        entry.name = QString::fromUtf8(QByteArrayView(b, colon - b).trimmed());
        // Parsing starts after the colon, not at the next blank, so "eth0:123 4 ..." with no space
        // still gives 123 as its first count.
        Fields f(colon + 1, e);
        // Nine counts reach exactly to the first sent figure: index 0 is bytes received, 1 to 7
        // are the other receive columns, 8 is bytes sent.
        quint64 values[9] = {};
        for (quint64 &v : values) {
            if (!ProcFiles::parseCount(f.next(), v)) {
                malformed = true;
                return false;
            }
        }
        entry.received = values[0];
        entry.sent = values[8];
        out.append(entry);
        return true;
    });
    if (malformed)
        return Result<QList<InterfaceBytes>>::failure(QStringLiteral("malformed line in /proc/net/dev"));
    return out;
}

// A name counts only if it begins with a listed prefix and is no bridge: "enp3s0" passes through
// "en", while a name on neither list, such as "foo0", is left out.
bool isCountedInterface(const QString &name, bool isBridge)
{
    if (isBridge)
        return false;
    static const char *const kExcluded[] = {"lo", "docker", "br-", "virbr", "veth", "vnet"};
    for (const char *prefix : kExcluded) {
        if (name.startsWith(QLatin1String(prefix)))
            return false;
    }
    static const char *const kCounted[] = {"en", "eth", "wl", "ww", "tun", "wg", "ppp"};
    for (const char *prefix : kCounted) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace ProcText

// One /proc file kept open; each read starts again from the beginning and takes at most the
// file's whole lines within maxBytes.
class ProcfsSystemCounters::OpenFile
{
public:
    OpenFile(QString path, qsizetype maxBytes)
        : m_file(std::move(path))
        , m_maxBytes(maxBytes)
    { }
    Result<QByteArray> readAll()
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return Result<QByteArray>::failure(QStringLiteral("cannot open %1").arg(m_file.fileName()));
        // /proc files report no size and atEnd() before any read: read everything there is.
        if (!m_file.seek(0)) {
            // Closing makes the next call open the path afresh instead of failing again on the
            // same handle.
            m_file.close();
            return Result<QByteArray>::failure(QStringLiteral("cannot read %1").arg(m_file.fileName()));
        }
        QByteArray text;
        while (text.size() <= m_maxBytes) {
            // Asks for up to one byte more than the limit, so text that exceeds it can be told
            // from text that just fits. A read may return less than asked, hence the loop.
            const QByteArray chunk = m_file.read(m_maxBytes + 1 - text.size());
            if (chunk.isEmpty())
                break;
            text += chunk;
        }
        ProcFiles::bound(text, m_maxBytes);
        if (text.isEmpty()) {
            m_file.close(); // reopen next time: the file may have been replaced
            return Result<QByteArray>::failure(QStringLiteral("%1 is empty or unreadable").arg(m_file.fileName()));
        }
        return text;
    }

private:
    QFile m_file;
    qsizetype m_maxBytes;
};

namespace {

// Limits no machine reaches. /proc/stat: a line per CPU (some 100 bytes; thousands of CPUs fit)
// before the long "intr" line, which a cut may lose. /proc/meminfo: some 50 lines.
// /proc/net/dev: a 130-byte line per interface, some 30,000 of them.
constexpr qsizetype kMaxStatBytes = qsizetype(4) << 20;
constexpr qsizetype kMaxMeminfoBytes = 256 * 1024;
constexpr qsizetype kMaxNetDevBytes = qsizetype(4) << 20;
// Interfaces come and go (a container's each time it starts): the bridges known are forgotten
// past this many.
constexpr qsizetype kMaxKnownInterfaces = 4096;

Result<VolumeBlocks> statVolume(const QByteArray &path)
{
    struct statvfs st
    {
    };
    if (::statvfs(path.constData(), &st) != 0)
        return Result<VolumeBlocks>::failure(
            QStringLiteral("statvfs failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // The block counts are in units of f_frsize; f_bsize stands in only when that is zero.
    return VolumeBlocks {st.f_frsize ? st.f_frsize : st.f_bsize, st.f_blocks, st.f_bfree, st.f_bavail};
}

} // namespace

// The total is used plus available, leaving out blocks reserved for the superuser. With 4096-byte
// blocks, 1000 in all, 300 free and 250 available: used is 700, so the result is 1024000 bytes
// available of 3891200 (950 blocks).
DiskSpace ProcText::diskSpace(const VolumeBlocks &v)
{
    // Both clamps keep the unsigned arithmetic in range: used cannot wrap below zero, and used
    // plus available cannot exceed the block count.
    const quint64 free = std::min(v.freeBlocks, v.blocks);
    const quint64 available = std::min(v.availableBlocks, free);
    const quint64 used = v.blocks - free;
    // Byte counts past the signed range are not a real volume's; keep them finite all the same.
    const auto bytes = [&](quint64 count) {
        const quint64 limit = quint64(std::numeric_limits<qint64>::max());
        // Compares by division because the product itself could overflow. A zero block size is
        // tested first, which avoids dividing by zero and gives 0.
        return qint64(v.blockSize && count > limit / v.blockSize ? limit : count * v.blockSize);
    };
    return DiskSpace {bytes(available), bytes(used + available)};
}

// Opens nothing: each file is opened at its first read, so a missing one shows up as a failed
// result there. Without a volume reader, statvfs is used.
ProcfsSystemCounters::ProcfsSystemCounters(QString procRoot, QString sysRoot, QString diskPath, VolumeReader volume)
    : m_stat(std::make_unique<OpenFile>(procRoot + QStringLiteral("/stat"), kMaxStatBytes))
    , m_meminfo(std::make_unique<OpenFile>(procRoot + QStringLiteral("/meminfo"), kMaxMeminfoBytes))
    , m_netdev(std::make_unique<OpenFile>(procRoot + QStringLiteral("/net/dev"), kMaxNetDevBytes))
    , m_sysRoot(std::move(sysRoot))
    , m_diskPath(QFile::encodeName(diskPath))
    , m_volume(volume ? std::move(volume) : VolumeReader(statVolume))
{ }

// Defined here, where OpenFile is complete, as the unique_ptr members need that to delete it.
ProcfsSystemCounters::~ProcfsSystemCounters() = default;

Result<QList<CpuTimes>> ProcfsSystemCounters::cpuTimes()
{
    const Result<QByteArray> text = m_stat->readAll();
    if (!text)
        return Result<QList<CpuTimes>>::failure(text.error());
    return ProcText::parseCpuTimes(*text);
}

Result<MemoryFigures> ProcfsSystemCounters::memory()
{
    const Result<QByteArray> text = m_meminfo->readAll();
    if (!text)
        return Result<MemoryFigures>::failure(text.error());
    return ProcText::parseMemInfo(*text);
}

Result<DiskSpace> ProcfsSystemCounters::rootDisk()
{
    const Result<VolumeBlocks> volume = m_volume(m_diskPath);
    if (!volume)
        return Result<DiskSpace>::failure(volume.error());
    return ProcText::diskSpace(*volume);
}

// Sums the interfaces present at this moment, so the totals can fall when one disappears; a caller
// taking differences must allow for that.
Result<NetworkTotals> ProcfsSystemCounters::networkTotals()
{
    const Result<QByteArray> text = m_netdev->readAll();
    if (!text)
        return Result<NetworkTotals>::failure(text.error());
    const auto interfaces = ProcText::parseNetDev(*text);
    if (!interfaces)
        return Result<NetworkTotals>::failure(interfaces.error());
    NetworkTotals totals;
    for (const ProcText::InterfaceBytes &i : *interfaces) {
        auto bridge = m_bridges.constFind(i.name);
        if (bridge == m_bridges.cend() && m_bridges.size() >= kMaxKnownInterfaces) {
            // Clearing invalidates the iterator, so it is set to the end again; the names still
            // present are looked up anew as they come by.
            m_bridges.clear();
            bridge = m_bridges.cend();
        }
        // The file system is asked once per name, and the answer is kept until the table is
        // cleared, so a steady set of interfaces costs no lookups on later calls.
        if (bridge == m_bridges.cend())
            bridge = m_bridges.insert(i.name,
                QFileInfo::exists(m_sysRoot + QStringLiteral("/class/net/") + i.name + QStringLiteral("/bridge")));
        if (!ProcText::isCountedInterface(i.name, *bridge))
            continue;
        totals.received += i.received;
        totals.sent += i.sent;
    }
    return totals;
}
