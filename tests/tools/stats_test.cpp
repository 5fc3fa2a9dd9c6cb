// The statistics sampler over fixture /proc trees and fake counters, and the stats page's rules.
#include "core/debug_log.h"
#include "platform/clock/manual_clock.h"
#include "platform/power/fake_power_source.h"
#include "platform/procfs/fake_system_counters.h"
#include "platform/procfs/procfs_system_counters.h"
#include "support/test_env.h"
#include "tools/stats_tiles.h"
#include "tools/system_stats_monitor.h"

#include <QFile>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Two CPUs. Between kStat1 and kStat2: cpu0 busy 60+10+30+5+5+10 = 120 of 200 (its guest time
// moved too, but it is already inside user); cpu1 busy 100 of 200. So 220 of 400.
const QByteArray kStat1 = "cpu  300 10 150 1400 20 5 5 10 7 0\n"
                          "cpu0 100 10 50 800 20 5 5 10 7 0\n"
                          "cpu1 200 0 100 600 0 0 0 0 0 0\n"
                          "intr 12345 0 0\nctxt 999\nbtime 1700000000\n";
// The aggregate cpu line carries the same sums as the per-CPU lines. Waiting for I/O counts as
// idle: cpu0's 200 ticks are 120 busy, 60 idle and 20 iowait.
const QByteArray kStat2 = "cpu  410 20 230 1560 40 10 10 20 9 0\n"
                          "cpu0 160 20 80 860 40 10 10 20 9 0\n"
                          "cpu1 250 0 150 700 0 0 0 0 0 0\n";

// MemFree and MemAvailable differ widely on purpose. Used memory is MemTotal less MemAvailable,
// 10000000 kB; reckoning from MemFree would give 15000000 kB.
const QByteArray kMeminfo = "MemTotal:       16000000 kB\n"
                            "MemFree:         1000000 kB\n"
                            "MemAvailable:    6000000 kB\n"
                            "Buffers:          200000 kB\n";

// Builds a net/dev text in which the loopback and container counters can jump independently of
// eth0 and tun0, so a wrongly counted interface shows up in the rate at once.
QByteArray netDev(quint64 ethRx, quint64 ethTx, quint64 loRx, quint64 tunRx, quint64 dockerRx)
{
    // The two header lines hold no counters, and the parser has to step over them.
    QByteArray text = "Inter-|   Receive                                                |  Transmit\n"
                      " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop "
                      "fifo colls carrier compressed\n";
    // Eight receive columns come first, then eight transmit columns. The byte counts are therefore
    // the first and the ninth number; the 10s are packet counts and must not be taken for bytes.
    const auto line = [](const char *name, quint64 rx, quint64 tx) {
        return QByteArray(name) + ": " + QByteArray::number(rx) + " 10 0 0 0 0 0 0 " + QByteArray::number(tx)
            + " 10 0 0 0 0 0 0\n";
    };
    text += line("    lo", loRx, loRx);
    text += line("  eth0", ethRx, ethTx);
    text += line("  tun0", tunRx, 0);
    text += line("docker0", dockerRx, dockerRx);
    text += line("en-bridge", dockerRx, dockerRx); // a bridge (see its /sys entry)
    return text;
}

// A throwaway root with its own /proc and /sys, so the real reader runs on known text instead of
// the machine's files.
class ProcTree
{
public:
    ProcTree()
        : root(testenv::freshDir(QStringLiteral("proc")))
    {
        // Only en-bridge gets an entry under /sys. Its name starts like that of a wired card, so
        // the bridge folder is what gives it away, while eth0 and tun0 have to count without any
        // /sys entry.
        testenv::writeFile(root + QStringLiteral("/sys/class/net/en-bridge/bridge/bridge_id"), "8000.0\n");
    }
    // Writing the same name again replaces the text, which is how a test moves the counters on.
    // The name may hold a subfolder, as net/dev does.
    void write(const char *name, const QByteArray &text) { testenv::writeFile(root + "/proc/" + name, text); }
    QString root;
};

} // namespace

TEST(ProcCounters, CpuShareAndRatesComeFromPairsOfFixtureFiles)
{
    ProcTree tree;
    tree.write("stat", kStat1);
    tree.write("meminfo", kMeminfo);
    tree.write("net/dev", netDev(1'000'000, 500'000, 9'000'000, 100'000, 7'000'000));
    // The third argument is the path whose disk space is measured. The tree's own root is used
    // because it surely exists.
    ProcfsSystemCounters counters(tree.root + "/proc", tree.root + "/sys", tree.root);
    FakePowerSource power;
    ManualClock clock;
    // meminfo has to be written before this line, since the monitor reads the memory total while
    // it is being built.
    SystemStatsMonitor stats(counters, power, clock);
    EXPECT_EQ(stats.memoryTotal(), 16'000'000ull * 1024) << "known before the first sample";

    // The first viewer triggers a sample at once. CPU share and network rates are differences
    // between two samples, so they stay 0 here, while memory is an absolute figure and is known
    // already.
    stats.setActive(true);
    EXPECT_EQ(stats.cpu(), 0) << "the first sample only takes the baseline";
    EXPECT_EQ(stats.netDownBps(), 0);
    EXPECT_EQ(stats.memoryUsed(), 10'000'000ull * 1024);

    // The files are rewritten in place; the sampler keeps them open and reads them afresh.
    tree.write("stat", kStat2);
    // eth0 +400000 and tun0 +100000 received in 2 s; loopback, docker0 and the bridge moved
    // a lot but do not count.
    tree.write("net/dev", netDev(1'400'000, 700'000, 99'000'000, 200'000, 70'000'000));
    // Moving the manual clock by one interval fires the sampling timer, and the same clock
    // supplies the 2 s by which the byte differences are divided.
    clock.advance(SystemStatsMonitor::kIntervalMs);
    EXPECT_DOUBLE_EQ(stats.cpu(), 220.0 / 400.0);
    // 400000 from eth0 and 100000 from tun0 make 500000 bytes in 2 s, so 250000 bytes/s. Loopback
    // alone moved by 90000000, so counting it would miss by far.
    EXPECT_DOUBLE_EQ(stats.netDownBps(), 500'000 / 2.0);
    EXPECT_DOUBLE_EQ(stats.netUpBps(), 200'000 / 2.0);
    stats.setActive(false);
}

TEST(ProcCounters, ParsersRejectWhatIsNotTheFile)
{
    // The aggregate line on its own is not enough, however well formed it is.
    EXPECT_FALSE(ProcText::parseCpuTimes("cpu  1 2 3 4\nintr 5\n")) << "no per-CPU line";
    EXPECT_FALSE(ProcText::parseCpuTimes("cpu0 1 2 x 4\n"));
    // Three numbers are too few: user, nice, system and idle are the least that gives a share of
    // busy time.
    EXPECT_FALSE(ProcText::parseCpuTimes("cpu0 1 2\n"));
    const auto old = ProcText::parseCpuTimes("cpu0 1 2 3 4\n"); // four fields, the rest 0
    ASSERT_TRUE(old);
    EXPECT_EQ(old->at(0), (CpuTimes {1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_FALSE(ProcText::parseMemInfo("MemTotal: 100 kB\nMemFree: 5 kB\n")) << "no MemAvailable";
    EXPECT_FALSE(ProcText::parseNetDev("  eth0: 1 2 3\n"));
    // Both header lines are passed over, and the 5 and the 7 stand in the first and ninth columns,
    // with zeros between them so that an offset by one column would show.
    const auto names = ProcText::parseNetDev("Inter-|\n face |\n wlp2s0:5 0 0 0 0 0 0 0 7 0 0 0 0 0 0 0\n");
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 1);
    EXPECT_EQ(names->at(0).name, QStringLiteral("wlp2s0")) << "no space after the colon";
    EXPECT_EQ(names->at(0).received, 5u);
    EXPECT_EQ(names->at(0).sent, 7u);
}

// The name and the bridge flag each suffice to rule an interface out. docker0, br-1a2b, virbr0 and
// bond0 fall by name with the flag off, while eth-bridge falls by the flag.
TEST(ProcCounters, CountedInterfaces)
{
    const struct
    {
        const char *name;
        bool bridge;
        bool counted;
    } cases[] = {
        {"eth0", false, true},
        {"enp3s0", false, true},
        {"wlan0", false, true},
        {"wlp2s0", false, true},
        {"wwan0", false, true},
        {"tun0", false, true},
        {"wg0", false, true},
        {"ppp0", false, true},
        {"lo", false, false},
        {"docker0", false, false},
        {"br-1a2b", false, false},
        {"virbr0", false, false},
        {"veth12ab", false, false},
        {"vnet3", false, false},
        {"eth-bridge", true, false},
        {"bond0", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProcText::isCountedInterface(QString::fromLatin1(c.name), c.bridge), c.counted) << c.name;
}

// Each read reports its own failure, so a missing stat or net/dev file does not take the memory
// figures down with it.
TEST(ProcCounters, MissingFilesFailEachReadOnItsOwn)
{
    ProcTree tree;
    tree.write("meminfo", kMeminfo);
    ProcfsSystemCounters counters(tree.root + "/proc", tree.root + "/sys", tree.root + "/nowhere");
    EXPECT_FALSE(counters.cpuTimes());
    EXPECT_FALSE(counters.networkTotals());
    EXPECT_FALSE(counters.rootDisk());
    EXPECT_TRUE(counters.memory());
    // A file that appears later is picked up.
    tree.write("stat", kStat1);
    // The same counters object has already failed on this file, so a failed open must not be
    // remembered as final.
    EXPECT_TRUE(counters.cpuTimes());
}

TEST(ProcCounters, DiskSpaceIsReckonedAsDfDoes)
{
    // Blocks reserved for root are neither used nor free: used ÷ (used + available).
    const struct
    {
        const char *name;
        // In order: block size in bytes, all blocks, free blocks, and blocks available to an
        // ordinary user. In the first row used is 66053021 - 50280773 = 15772248, and 15772248 ÷
        // (15772248 + 9312049) is 0.629, shown as 63%.
        VolumeBlocks volume;
        const char *storage; // the Storage tile's figure
        const char *freeShare; // the Free Disk tile's line
    } cases[] = {
        // A root volume where df says 63 % (and blocks ÷ size would say 86 %).
        {"a large reserve", {4096, 66053021, 50280773, 9312049}, "63%", "37% free"},
        {"no reserve", {4096, 1000, 770, 770}, "23%", "77% free"},
        {"full for the user, only root's reserve left", {4096, 1000, 50, 0}, "100%", "0% free"},
        {"an empty volume", {1024, 1000, 1000, 950}, "0%", "100% free"},
        {"more free than blocks, more available than free", {512, 100, 300, 400}, "0%", "100% free"},
        {"no blocks at all", {4096, 0, 0, 0}, "0%", "0% free"},
    };
    // The last two rows guard the arithmetic. With 300 free of 100 blocks, used has to stop at 0
    // instead of wrapping around, and with no blocks at all there is nothing to divide by, so both
    // shares are 0%.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray asked;
        // The /proc and /sys paths lead nowhere, so the other reads fail while the disk figures
        // still have to come through. The callback takes the place of the system's volume query
        // and notes the path it was asked for.
        ProcfsSystemCounters counters(
            QStringLiteral("/nowhere"), QStringLiteral("/nowhere"), QStringLiteral("/"), [&](const QByteArray &path) {
                asked = path;
                return Result<VolumeBlocks>(c.volume);
            });
        FakePowerSource power;
        ManualClock clock;
        SystemStatsMonitor stats(counters, power, clock);
        // A direct sample needs no viewer and starts from no baseline, which is enough for disk
        // figures.
        stats.sample();
        EXPECT_EQ(asked, QByteArray("/"));
        const auto tiles = StatsTiles::make(StatsFigures::of(stats));
        EXPECT_EQ(tiles[2].value, QString::fromLatin1(c.storage));
        EXPECT_EQ(tiles[5].sub, QString::fromLatin1(c.freeShare));
    }
    // The same bytes through to the sampler: the total the user can have, and their free part.
    const DiskSpace space = ProcText::diskSpace({4096, 66053021, 50280773, 9312049});
    EXPECT_EQ(space.freeBytes, 9312049ll * 4096);
    // The total leaves out the blocks reserved for root: 15772248 used plus 9312049 available
    // blocks, 25084297 in all, times 4096 bytes. Free ÷ total then gives the 37% of the first row.
    EXPECT_EQ(space.totalBytes, (66053021ll - 50280773 + 9312049) * 4096);
    // A block size of 2^20 times nearly 2^64 blocks does not fit into 64 bits, so the total stops
    // at the largest signed value instead of wrapping.
    EXPECT_EQ(ProcText::diskSpace({1ull << 20, ~0ull, 0, 0}).totalBytes, std::numeric_limits<qint64>::max());

    // The error text of the query has to arrive unchanged, as it is what a log line will show.
    ProcfsSystemCounters failing(QStringLiteral("/nowhere"), QStringLiteral("/nowhere"), QStringLiteral("/"),
        [](const QByteArray &) { return Result<VolumeBlocks>::failure(QStringLiteral("statvfs failed: EIO")); });
    EXPECT_EQ(failing.rootDisk().error(), QStringLiteral("statvfs failed: EIO"));
}

// The monitor over fakes whose figures a test changes between two clock steps. One fixed first set
// of counters serves as the baseline.
class SamplerTest : public ::testing::Test
{
protected:
    // The monitor is built before this body runs, so the memory total it reads on creation is the
    // fake's default and not the figure set below.
    SamplerTest()
        : stats(counters, power, clock)
    {
        // One CPU with 200 busy and 800 idle ticks. The tests below state their later counters as
        // totals, so the share comes from the difference to these.
        counters.cpu = QList<CpuTimes> {{100, 0, 100, 800, 0, 0, 0, 0}};
        // Total first, then available, so used memory is 6 << 20. The disk figures are free before
        // total, and the network ones received before sent.
        counters.mem = MemoryFigures {8 << 20, 2 << 20};
        counters.disk = DiskSpace {100, 400};
        counters.net = NetworkTotals {1000, 1000};
    }
    FakeSystemCounters counters;
    FakePowerSource power;
    ManualClock clock;
    // Declared last because it works on the three members above: they are constructed before it
    // and destroyed after it.
    SystemStatsMonitor stats;
};

TEST_F(SamplerTest, SamplesOnlyWhileSomebodyWatches)
{
    EXPECT_EQ(counters.reads, 0) << "creation reads nothing but the memory total";
    // A release without a viewer must leave the count at 0. If it went to -1, the next viewer
    // would bring it only to 0 and sampling would not start.
    stats.setActive(false);
    EXPECT_EQ(stats.watchers(), 0);
    EXPECT_FALSE(stats.isSampling());

    // Two viewers are counted separately, so it takes two releases to stop. The second one joins a
    // running timer and causes no extra read.
    stats.setActive(true);
    stats.setActive(true);
    EXPECT_EQ(counters.reads, 1) << "one sample at once for the first viewer only";
    clock.advance(2000);
    EXPECT_EQ(counters.reads, 2);
    stats.setActive(false);
    clock.advance(2000);
    EXPECT_EQ(counters.reads, 3) << "one viewer left: still sampling";
    stats.setActive(false);
    EXPECT_FALSE(stats.isSampling());
    clock.advance(20000);
    EXPECT_EQ(counters.reads, 3);
    // No timer may stay behind once nobody watches, not even one that would do nothing when it
    // fires.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(SamplerTest, AReturningViewerTakesFreshBaselines)
{
    stats.setActive(true);
    counters.cpu = QList<CpuTimes> {{150, 0, 150, 900, 0, 0, 0, 0}}; // busy 100 of 200
    // 4000 more bytes received than the fixture's 1000, over 2 s, give 2000 bytes/s.
    counters.net = NetworkTotals {5000, 3000};
    clock.advance(2000);
    EXPECT_DOUBLE_EQ(stats.cpu(), 0.5);
    EXPECT_DOUBLE_EQ(stats.netDownBps(), 2000);
    stats.setActive(false);

    // Much later: the first sample must not blend the old baseline into a new value.
    counters.cpu = QList<CpuTimes> {{1150, 0, 150, 900, 0, 0, 0, 0}};
    // Measured against the old baseline this would be 900000 bytes in 60 s, or 15000 bytes/s, and
    // the CPU share would be 1.0. Either figure below would betray a blend.
    counters.net = NetworkTotals {905000, 3000};
    clock.advance(60000);
    stats.setActive(true);
    EXPECT_DOUBLE_EQ(stats.cpu(), 0.5) << "the last value stays until the second sample";
    EXPECT_DOUBLE_EQ(stats.netDownBps(), 2000);
    stats.setActive(false);
}

TEST_F(SamplerTest, CountersThatGoBackGiveNothingNegative)
{
    stats.setActive(true);
    // The received total falls (an interface went away); sent grows.
    counters.net = NetworkTotals {500, 3000};
    // One CPU's idle counter went back (CPU hot-plug): that field counts as no time.
    counters.cpu = QList<CpuTimes> {{200, 0, 100, 700, 0, 0, 0, 0}};
    clock.advance(2000);
    // Received went from 1000 to 500. An unsigned difference would wrap to a huge rate, so a fall
    // counts as 0, while sent is reckoned on its own: 2000 bytes in 2 s.
    EXPECT_EQ(stats.netDownBps(), 0);
    EXPECT_DOUBLE_EQ(stats.netUpBps(), 1000);
    // User time grew by 100 and the idle field counts as 0, so 100 of 100 ticks were busy.
    EXPECT_DOUBLE_EQ(stats.cpu(), 1.0);

    // A different number of CPUs gives no value; the next pair does again.
    counters.cpu = QList<CpuTimes> {{200, 0, 100, 700, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};
    clock.advance(2000);
    // The old share stays, yet the two-CPU reading becomes the new baseline; otherwise the next
    // pair would not match either.
    EXPECT_DOUBLE_EQ(stats.cpu(), 1.0);
    counters.cpu = QList<CpuTimes> {{200, 0, 100, 800, 0, 0, 0, 0}, {100, 0, 0, 100, 0, 0, 0, 0}};
    clock.advance(2000);
    // cpu0 adds 100 idle ticks, cpu1 adds 100 busy and 100 idle ones: 100 of 300.
    EXPECT_DOUBLE_EQ(stats.cpu(), 100.0 / 300.0);
    stats.setActive(false);
}

TEST_F(SamplerTest, FailedReadsKeepTheLastValuesAndLogOncePerKind)
{
    const QString log = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log");
    DebugLog::configureForTesting(log);
    // The first sample has to succeed before the failures are set, so that there are last values
    // to keep.
    stats.setActive(true);
    counters.mem = Result<MemoryFigures>::failure(QStringLiteral("no MemTotal or MemAvailable in /proc/meminfo"));
    counters.disk = Result<DiskSpace>::failure(QStringLiteral("statvfs failed"));
    clock.advance(2000);
    // The second failing sample is the one that would repeat the log lines.
    clock.advance(2000);
    EXPECT_EQ(stats.memoryUsed(), quint64(6 << 20));
    EXPECT_EQ(stats.diskFree(), 100u);
    // The lines must be on disk before the file is read back.
    DebugLog::flush();
    const QString text = QString::fromUtf8(testenv::readFile(log));
    EXPECT_EQ(text.count(QStringLiteral("stats: no MemTotal")), 1);
    EXPECT_EQ(text.count(QStringLiteral("stats: statvfs failed")), 1);
    // The log setting is shared by the whole process, so the test's file is given up again for the
    // tests that follow.
    DebugLog::configureForTesting(std::nullopt);
    stats.setActive(false);
}

TEST_F(SamplerTest, BatteryFromTheSharedReading)
{
    const struct
    {
        // The reading holds the charge, the maximum and the charging flag. Without a charge the
        // percentage is 0, but without a maximum there is none at all, though charging is still
        // reported.
        std::optional<BatteryReading> reading;
        std::optional<int> percent;
        bool charging;
    } cases[] = {
        {std::nullopt, std::nullopt, false},
        {BatteryReading {4.0, 8, true}, 50, true},
        {BatteryReading {1.0, 3}, 33, false},
        {BatteryReading {1.0, 8}, 13, false}, // 12.5 rounds up
        {BatteryReading {19.5, 100}, 20, false},
        {BatteryReading {50.0, 0, true}, std::nullopt, true}, // no maximum: no percentage
        {BatteryReading {std::nullopt, 100}, 0, false},
    };
    for (const auto &c : cases) {
        // One monitor goes through all rows, so a percentage has to be cleared again when a later
        // reading gives none, as after the 20% row.
        power.preset(c.reading);
        stats.sample();
        EXPECT_EQ(stats.batteryPercent(), c.percent);
        EXPECT_EQ(stats.isCharging(), c.charging);
    }
}

TEST(StatsTiles, Formatters)
{
    EXPECT_EQ(StatsTiles::percent(0.424), QStringLiteral("42%"));
    EXPECT_EQ(StatsTiles::percent(0.375), QStringLiteral("38%")) << "halves away from zero";
    // Sizes here are divided by 1024 three times, though the unit reads GB: 8589934592 is exactly
    // 8.0. The decimal is dropped for 128, but kept for 0.
    EXPECT_EQ(StatsTiles::gb(8'589'934'592), QStringLiteral("8.0 GB"));
    EXPECT_EQ(StatsTiles::gb(16ull << 30), QStringLiteral("16.0 GB"));
    EXPECT_EQ(StatsTiles::gb(128ull << 30), QStringLiteral("128 GB"));
    EXPECT_EQ(StatsTiles::gb(0), QStringLiteral("0.0 GB"));
    EXPECT_EQ(StatsTiles::rate(0.5), QStringLiteral("0 KB/s"));
    EXPECT_EQ(StatsTiles::rate(0), QStringLiteral("0 KB/s"));
    // Below one byte per second the text is 0 KB/s. Whole bytes are cut off, not rounded, and
    // larger rates use decimal units: 1250000 becomes 1.3 MB/s.
    EXPECT_EQ(StatsTiles::rate(532.9), QStringLiteral("532 bytes/s"));
    EXPECT_EQ(StatsTiles::rate(1'250'000), QStringLiteral("1.3 MB/s"));
    EXPECT_EQ(StatsTiles::gaugePercent(-0.2), 0);
    // Half a percent rounds up to 1, and shares outside 0 to 1 are held at 0 and 100.
    EXPECT_EQ(StatsTiles::gaugePercent(0.005), 1);
    EXPECT_EQ(StatsTiles::gaugePercent(1.7), 100);
}

TEST(StatsTiles, Rules)
{
    StatsFigures f;
    f.cpu = 0.424;
    f.memoryUsed = 6ull << 30;
    f.memoryTotal = 16ull << 30;
    f.diskFree = 250'000'000'000;
    f.diskTotal = 1'000'000'000'000;
    // 102400000 bytes/s is exactly 100000 KiB/s, the point at which the network gauge is full.
    f.netDownBps = 102'400'000;
    f.netUpBps = 0.5;
    // The tiles are found by position: CPU, Memory, Storage, network, Battery, Free Disk. A new
    // order breaks the checks here and in the other tests.
    auto t = StatsTiles::make(f);
    EXPECT_EQ(t[0], (GaugeTile {"CPU", "cpu", NotchPalette::positive, 0.424, "42%", "Usage", 24}));
    EXPECT_EQ(t[1], (GaugeTile {"Memory", "memorychip", NotchPalette::blue, 0.375, "38%", "6.0 GB / 16.0 GB", 24}));
    // Storage shows the used share, 750 of 1000 GB, and Free Disk the rest. Disk sizes are in
    // decimal units, unlike those of the Memory tile.
    EXPECT_EQ(t[2], (GaugeTile {"Storage", "internaldrive", NotchPalette::positive, 0.75, "75%", "250 GB free", 24}));
    EXPECT_EQ(t[3].value, QStringLiteral("102.4 MB/s"));
    EXPECT_EQ(t[3].sub, QStringLiteral("↑ 0 KB/s"));
    EXPECT_DOUBLE_EQ(t[3].progress, 1.0) << "100000 KiB/s fills the gauge";
    EXPECT_EQ(t[5], (GaugeTile {"Free Disk", "externaldrive", NotchPalette::blue, 0.25, "250 GB", "25% free", 20}));

    // The gauge is logarithmic, log2(1 + KiB/s) over log2(100001). 99 KiB/s gives log2(100), about
    // 6.64 of 16.61, so the gauge stands near 0.4.
    f.netDownBps = 1024 * 99;
    EXPECT_NEAR(StatsTiles::make(f)[3].progress, std::log2(100.0) / std::log2(100001.0), 1e-12);

    // Before the first disk sample both disk gauges are empty; free above total is capped.
    f.diskTotal = 0;
    f.diskFree = 0;
    t = StatsTiles::make(f);
    EXPECT_EQ(t[2].progress, 0);
    EXPECT_EQ(t[2].value, QStringLiteral("0%"));
    EXPECT_EQ(t[5].sub, QStringLiteral("0% free"));
    f.diskFree = 500;
    f.diskTotal = 400;
    t = StatsTiles::make(f);
    // Free is cut to the total of 400, which leaves nothing used and so 0% on the Storage tile.
    EXPECT_EQ(t[5].value, QStringLiteral("400 bytes"));
    EXPECT_EQ(t[2].value, QStringLiteral("0%"));
    f.memoryTotal = 0;
    EXPECT_EQ(StatsTiles::make(f)[1].progress, 0);
    // The size is held at the largest signed 64-bit value, about 9.22 EB; uncapped it would read
    // about 18.4 EB.
    f.diskFree = std::numeric_limits<quint64>::max();
    f.diskTotal = std::numeric_limits<quint64>::max();
    EXPECT_EQ(StatsTiles::make(f)[5].value, QStringLiteral("9.22 EB"));
}

TEST(StatsTiles, BatteryTile)
{
    const struct
    {
        // The icon steps include their upper bound: 25 still shows the 25 icon and 26 already the
        // 50 one. Charging overrides the step and the colour, whatever the percentage.
        std::optional<int> percent;
        bool charging;
        const char *icon;
        Rgba color;
        double progress;
        const char *value;
        const char *sub;
    } cases[] = {
        {std::nullopt, false, "battery.0percent", NotchPalette::blue, 0, "—", "No battery"},
        {25, false, "battery.25percent", NotchPalette::blue, 0.25, "25%", "On battery"},
        {26, false, "battery.50percent", NotchPalette::blue, 0.26, "26%", "On battery"},
        {50, false, "battery.50percent", NotchPalette::blue, 0.5, "50%", "On battery"},
        {51, false, "battery.75percent", NotchPalette::blue, 0.51, "51%", "On battery"},
        {75, false, "battery.75percent", NotchPalette::blue, 0.75, "75%", "On battery"},
        {76, false, "battery.100percent", NotchPalette::blue, 0.76, "76%", "On battery"},
        {5, true, "bolt.fill", NotchPalette::positive, 0.05, "5%", "Charging"},
        {100, true, "bolt.fill", NotchPalette::positive, 1.0, "100%", "Charging"},
    };
    for (const auto &c : cases) {
        StatsFigures f;
        f.batteryPercent = c.percent;
        f.isCharging = c.charging;
        const GaugeTile tile = StatsTiles::make(f)[4];
        // The last field tells whether there is a percentage to show. It is false only in the row
        // without a battery, which keeps that tile apart from one at 0%.
        EXPECT_EQ(tile,
            (GaugeTile {"Battery", c.icon, c.color, c.progress, QString::fromUtf8(c.value), QString::fromUtf8(c.sub),
                24, c.percent.has_value()}))
            << c.percent.value_or(-1) << " " << c.charging;
    }
}
