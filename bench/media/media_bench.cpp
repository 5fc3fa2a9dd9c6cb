// What a track change costs: decoding a player's cover at the page's size with its notch thumb
// (on the media worker), and turning a player's answer into the shown track.

#include "media/artwork.h"
#include "media/now_playing.h"
#include "platform/mpris/player_snapshot.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

namespace {

QByteArray cover(const char *format, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, side, side);
    g.setColorAt(0, QColor(255, 160, 10));
    g.setColorAt(1, QColor(95, 92, 230));
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

void decodeCover(benchmark::State &state, const char *format)
{
    const QByteArray bytes = cover(format, int(state.range(0)));
    for (auto _ : state) {
        auto artwork = ArtworkImages::decode(bytes);
        benchmark::DoNotOptimize(artwork);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK_CAPTURE(decodeCover, jpeg, "JPEG")->Arg(640)->Arg(1400)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeCover, png, "PNG")->Arg(640)->Unit(benchmark::kMillisecond);

void snapshotToTrack(benchmark::State &state)
{
    const QVariantMap props {{QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")},
        {QStringLiteral("Position"), qlonglong(5000000)}, {QStringLiteral("CanSeek"), true},
        {QStringLiteral("Metadata"),
            QVariantMap {{QStringLiteral("xesam:title"), QStringLiteral("Track")},
                {QStringLiteral("xesam:artist"), QStringList {QStringLiteral("A")}},
                {QStringLiteral("mpris:length"), qlonglong(273000000)},
                {QStringLiteral("mpris:artUrl"), QStringLiteral("file:///c.png")}}}};
    for (auto _ : state) {
        PlayerSnapshot s;
        s.busName = QStringLiteral("org.mpris.MediaPlayer2.mpv");
        PlayerSnapshotRead::applyPlayerProperties(s, props);
        auto t = NowPlaying::fromSnapshot(s);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(snapshotToTrack);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
