// Measures what the shelf costs a user: one scan of a large Downloads folder (as every folder
// event and every poll while a download runs pays it), the idle cost of watching it, and the
// time and peak memory of converting a large photo.
//
//   velmora-shelf-bench scan <folder> [files]   fills the folder (default 5,000 files), times scans
//   velmora-shelf-bench idle <folder> <seconds> watches the folder with nothing happening
//   velmora-shelf-bench make-jpeg <path>        writes a 6000 × 4000 photo-like JPEG
//   velmora-shelf-bench convert <raw> <path>    converts it once (png, jpg, halfSize, max1920, compress)
//   velmora-shelf-bench flood <folder> [files] [after]
//                                               writes files (default 20,000) into the watched
//                                               folder within 2 s; the longest stall of the GUI
//                                               thread until all are reported, then the CPU the
//                                               process and its GUI thread spend in the next
//                                               seconds (default 15)

#include "core/app_settings.h"
#include "core/live_activity.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/fake_folder_watch.h"
#include "platform/files/inotify_folder_watch.h"
#include "platform/files/quit_saves.h"
#include "shelf/downloads_watcher.h"
#include "shelf/image_converter.h"
#include "shelf/shelf_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakRssKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int scan(const QString &folder, int files)
{
    QDir().mkpath(folder);
    const int present = static_cast<int>(QDir(folder).entryList(QDir::Files).size());
    for (int i = present; i < files; ++i) {
        QFile f(folder + QStringLiteral("/download-%1.bin").arg(i, 5, 10, QLatin1Char('0')));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(i % 97, 'x'));
    }
    DownloadsScanEngine engine(
        folder, Clock::system(), {}, [](QObject *parent) { return new FakeFolderWatch(parent); });
    QElapsedTimer t;
    t.start();
    engine.start();
    const double baselineMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    // A download running beside the files: every poll pays one scan like these.
    QFile marker(folder + QStringLiteral("/big.iso.crdownload"));
    (void)marker.open(QIODevice::WriteOnly);
    marker.write("partial");
    marker.close();
    std::vector<double> ms;
    for (int i = 0; i < 40; ++i) {
        t.restart();
        engine.scan();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    QFile::remove(marker.fileName());
    std::sort(ms.begin(), ms.end());
    std::printf("downloads scan, %d files: baseline %.2f ms; scan median %.2f ms, p90 %.2f ms, max %.2f ms\n", files,
        baselineMs, ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
    return 0;
}

// The downloads watcher as the app runs it: over the real folder, its shelf kept in a scratch folder.
struct WatchedDownloads
{
    explicit WatchedDownloads(const QString &folder)
        : watcher(folder, settings, center, shelf, Clock::system(),
            [](QObject *parent) -> FolderWatch * { return new InotifyFolderWatch(parent); })
    { }

    MemoryDefaultsStore defaults;
    FakeLoginItem login;
    AppSettings settings {defaults, login};
    LiveActivityCenter center {Clock::system()};
    QTemporaryDir data;
    QuitSaves quit;
    ShelfStore shelf {std::make_shared<DiskStoreFile>(data.path() + QStringLiteral("/shelf.json"), ShelfStore::kFile),
        quit, {Clock::system(), center}};
    DownloadsWatcher watcher;
};

int idle(const QString &folder, int seconds)
{
    WatchedDownloads run(folder);
    DownloadsWatcher &watcher = run.watcher;
    int publishes = 0;
    QObject::connect(&watcher, &DownloadsWatcher::published, [&] { ++publishes; });
    watcher.start();
    watcher.drain();
    const double before = cpuSeconds();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    std::printf("idle watch of %s for %d s: %d scans published, %.3f s CPU\n", qPrintable(folder), seconds, publishes,
        cpuSeconds() - before);
    return 0;
}

int makeJpeg(const QString &path)
{
    // Smooth gradients with some noise compress like a photo, not like a flat fill.
    QImage img(6000, 4000, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 28);
            line[x]
                = qRgb((x * 255 / 6000 + noise) & 255, (y * 255 / 4000 + noise) & 255, ((x + y) / 40 + noise) & 255);
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(img) ? 0 : 1;
}

int convert(const QString &raw, const QString &path)
{
    const auto conversion = ImageConversions::fromRawValue(raw);
    if (!conversion)
        return 2;
    QTemporaryDir out;
    QElapsedTimer t;
    t.start();
    // A JPEG: no HEIF decoder is needed.
    const auto outcome = ImageConverter::convert(nullptr, path, *conversion, {out.path()});
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const auto *written = std::get_if<QString>(&outcome);
    std::printf("convert 6000x4000 JPEG with %-8s %8.0f ms, peak memory %6.1f MB, output %s\n", qPrintable(raw), ms,
        static_cast<double>(peakRssKb()) / 1024.0,
        written ? qPrintable(QStringLiteral("%1 KB").arg(QFileInfo(*written).size() / 1000)) : "failed");
    return written ? 0 : 1;
}

int flood(const QString &folder, int files, int afterSeconds)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    WatchedDownloads run(folder);
    DownloadsWatcher &watcher = run.watcher;
    watcher.start();
    watcher.drain();
    int finished = 0;
    QObject::connect(
        &watcher, &DownloadsWatcher::finished, [&](const QList<QUrl> &urls) { finished += int(urls.size()); });

    // The GUI thread's heartbeat: the longest gap between two beats is the longest stall.
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = 0;
    qint64 longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastBeat);
        lastBeat = now;
    });
    beat.start(5);
    // The beat costs some CPU of its own: measured first, with nothing else going on.
    const double probeBefore = threadCpuSeconds();
    QTimer::singleShot(3000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double probePerSecond = (threadCpuSeconds() - probeBefore) / 3.0;
    longest = 0;
    lastBeat = clock.elapsed();
    const qint64 floodStart = lastBeat;
    const double cpuBefore = cpuSeconds();
    const double guiBefore = threadCpuSeconds();
    std::thread writer([&] {
        const qint64 perFileNs = 2'000'000'000LL / std::max(1, files);
        QElapsedTimer pace;
        pace.start();
        for (int i = 0; i < files; ++i) {
            QFile f(folder + QStringLiteral("/flood-%1.bin").arg(i, 6, 10, QLatin1Char('0')));
            if (f.open(QIODevice::WriteOnly))
                f.write("d");
            while (pace.nsecsElapsed() < perFileNs * (i + 1))
                std::this_thread::yield();
        }
    });
    // Until every file is reported, then as long again as asked, beating all the while.
    qint64 doneAt = -1;
    double cpuAtDone = 0;
    double guiAtDone = 0;
    qint64 longestUntilDone = 0;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (doneAt < 0 && (finished >= files || clock.elapsed() - floodStart > 300'000)) {
            doneAt = clock.elapsed();
            cpuAtDone = cpuSeconds();
            guiAtDone = threadCpuSeconds();
            longestUntilDone = longest;
            longest = 0;
        }
        if (doneAt >= 0 && clock.elapsed() - doneAt >= qint64(afterSeconds) * 1000)
            QCoreApplication::quit();
    });
    done.start(50);
    QCoreApplication::exec();
    writer.join();
    std::printf("flood of %d files: %d finished in %.1f s, %d on the shelf, longest GUI stall %lld ms; "
                "CPU until then %.2f s (GUI thread %.2f s)\n",
        files, finished, static_cast<double>(doneAt - floodStart) / 1000.0, static_cast<int>(run.shelf.items().size()),
        longestUntilDone, cpuAtDone - cpuBefore, guiAtDone - guiBefore);
    std::printf("the %d s after it: CPU %.2f s (GUI thread %.2f s, of which the beat's own %.2f s), longest GUI "
                "stall %lld ms\n",
        afterSeconds, cpuSeconds() - cpuAtDone, threadCpuSeconds() - guiAtDone, probePerSecond * afterSeconds, longest);
    return finished >= files ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("scan") && args.size() >= 3)
        return scan(args.at(2), args.size() >= 4 ? args.at(3).toInt() : 5000);
    if (mode == QLatin1String("idle") && args.size() >= 4)
        return idle(args.at(2), args.at(3).toInt());
    if (mode == QLatin1String("make-jpeg") && args.size() >= 3)
        return makeJpeg(args.at(2));
    if (mode == QLatin1String("flood") && args.size() >= 3)
        return flood(
            args.at(2), args.size() >= 4 ? args.at(3).toInt() : 20000, args.size() >= 5 ? args.at(4).toInt() : 15);
    if (mode == QLatin1String("convert") && args.size() >= 4)
        return convert(args.at(2), args.at(3));
    std::fprintf(stderr, "usage: velmora-shelf-bench scan|idle|flood|make-jpeg|convert ...\n");
    return 2;
}
