/*
 * Builds the harness the media tests share: made-up player snapshots and plain covers go in, and a
 * controller wired to a fake bus turns them into state the tests can read. A test places a
 * snapshot on the bus and calls settle(), which delivers bus replies and queued events until
 * nothing is left or five rounds are over. Cover requests pile up in the loader until the test
 * answers them, and controller time moves with the manual clock. Log capture stands apart and
 * redirects the process-wide debug log for as long as it lives.
 */
#pragma once

#include "core/debug_log.h"
#include "core/live_activity.h"
#include "media/artwork_loader.h"
#include "media/media_controller.h"
#include "platform/clock/manual_clock.h"
#include "platform/mpris/fake_media_player_bus.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

// gtest finds PrintTo by argument-dependent lookup, so these overloads must stay in the global
// namespace beside QString, not in mediatest.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace mediatest {

inline const QString kMpv = QStringLiteral("org.mpris.MediaPlayer2.mpv");
inline const QString kFox = QStringLiteral("org.mpris.MediaPlayer2.firefox.instance_1_7");
inline const QString kSpotify = QStringLiteral("org.mpris.MediaPlayer2.spotify");

inline PlayerSnapshot snapshot(const QString &title, const QString &status = QStringLiteral("Playing"),
    double lengthSeconds = 273, double positionSeconds = 10)
{
    PlayerSnapshot s;
    s.status = status;
    s.title = title;
    s.artists = {QStringLiteral("Artist of ") + title};
    s.album = QStringLiteral("Album");
    // The same title gives the same id, so a later snapshot with that title still carries the same
    // track id. There are 1000 possible ids, so two different titles can share one.
    s.trackId = QStringLiteral("/track/") + QString::number(qHash(title) % 1000);
    // Callers think in seconds, the snapshot holds microseconds: 273 becomes 273000000. A length
    // of 0 stands for a stream without an end.
    s.lengthUs = qint64(lengthSeconds * 1e6);
    s.positionUs = qint64(positionSeconds * 1e6);
    s.canSeek = true;
    s.artUrl = QStringLiteral("file:///covers/") + title + QStringLiteral(".png");
    return s;
}

inline QImage solid(QColor color, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Covers on demand: each load waits until the test answers it.
class ScriptedLoader final : public ArtworkLoader
{
public:
    struct Call
    {
        QString url;
        std::function<void(ArtworkLoad)> done;
    };
    void load(const QString &url, QObject *, std::function<void(ArtworkLoad)> done) override
    {
        // The urls list keeps the full history of requests, while answer() removes entries from
        // calls alone.
        urls << url;
        calls.append({url, std::move(done)});
    }
    // Answers the oldest waiting load with a cover of the colour, or with a failure.
    void answer(std::optional<QColor> color)
    {
        // A failed assertion here leaves answer() but not the calling test, which carries on
        // without a cover.
        ASSERT_FALSE(calls.isEmpty());
        // The call leaves the queue before its callback runs, so a load() started from inside the
        // callback joins a queue that no longer holds the answered one.
        Call c = calls.takeFirst();
        ArtworkLoad load;
        if (color) {
            const QImage image = solid(*color);
            load.artwork = Artwork {image, ArtworkImages::thumb(image)};
        } else {
            load.failure = QStringLiteral("media: artwork failed in test");
        }
        c.done(load);
    }
    QStringList urls;
    QList<Call> calls;
};

// A controller over a fake bus, a scripted cover loader and a manual clock.
struct ControllerRig
{
    // Declaration order is construction order: the controller takes references to the members
    // above it, so it must come after them and is destroyed before them.
    ManualClock clock;
    LiveActivityCenter center {clock};
    FakeMediaPlayerBus bus;
    ScriptedLoader loader;
    ArtworkFetcher fetcher {loader};
    MediaController controller {bus, fetcher, center, clock};
    QStringList launched;

    ControllerRig()
    {
        // Just mpv and spotify count as installed, and the first match in the given order wins:
        // {"vlc", "mpv"} gives "/apps/mpv.desktop". The launch callback captures this, so a rig
        // must not be copied or moved.
        controller.setApps({.findDesktopEntry = [](const QStringList &ids) -> std::optional<QString> {
                                for (const QString &id : ids) {
                                    if (id == QLatin1String("mpv") || id == QLatin1String("spotify"))
                                        return QStringLiteral("/apps/") + id + QStringLiteral(".desktop");
                                }
                                return std::nullopt;
                            },
            .defaultAudioApp = [] { return std::optional<QString>(); },
            .launch = [this](const QString &file) { launched << file; }});
    }

    // Lets replies arrive: bus calls, then cover loads (queued deliveries included).
    void settle()
    {
        // A reply can trigger further bus calls, hence several rounds. The limit of five keeps a
        // controller that asks again after each reply from hanging the test.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            if (bus.flush() == 0)
                break;
        }
        // If the fifth round still delivered replies, their queued results are handled here.
        QCoreApplication::processEvents();
    }

    // Lets time pass with players that answer at once (a player answering within a second is
    // never taken for one that stopped).
    void pass(qint64 ms)
    {
        for (qint64 step = 0; ms > 0; ms -= step) {
            // Steps of at most 250 ms stay well below the one-second limit: pass(600) advances
            // 250, 250 and 100, settling after each.
            step = std::min<qint64>(ms, 250);
            clock.advance(step);
            settle();
        }
    }

    [[nodiscard]] std::optional<Activity::Media> media() const
    {
        const auto entry = center.current();
        if (!entry || !std::holds_alternative<Activity::Media>(*entry))
            return std::nullopt;
        return std::get<Activity::Media>(*entry);
    }
};

// Captures the debug log of one test.
struct LogCapture
{
    // As a member initialiser, the path is ready before the constructor body hands it to the log.
    QString path = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log");
    LogCapture() { DebugLog::configureForTesting(path); }
    ~LogCapture() { DebugLog::configureForTesting(std::nullopt); }
    [[nodiscard]] QStringList lines() const
    {
        // Lines still held by the logger must reach the file before it is read.
        DebugLog::flush();
        QStringList out;
        for (const QString &line :
            QString::fromUtf8(testenv::readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << line.section(QLatin1Char(' '), 1); // drop the time stamp
        return out;
    }
    [[nodiscard]] QStringList matching(const QString &needle) const { return lines().filter(needle); }
};

} // namespace mediatest
