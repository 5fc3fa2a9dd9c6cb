// Costs of the kit's hot paths: icon look-ups (by symbol, and by name in a very wide theme),
// indicator painting and the animation step.
//   QT_QPA_PLATFORM=offscreen components_bench

#include "components/animation.h"
#include "components/gauge_painters.h"
#include "components/icons.h"
#include "platform/files/icon_files.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_IconCached(benchmark::State &state)
{
    (void)Icons::pixmap("checkmark.circle.fill", 16, Qt::white);
    for (auto _ : state)
        benchmark::DoNotOptimize(Icons::pixmap("checkmark.circle.fill", 16, Qt::white));
}
BENCHMARK(BM_IconCached);

void BM_IconRenderUncached(benchmark::State &state)
{
    for (auto _ : state) {
        Icons::clearCache();
        benchmark::DoNotOptimize(Icons::pixmap("gearshape.fill", 16, Qt::white));
    }
}
BENCHMARK(BM_IconRenderUncached);

template <typename Painter> void paintLoop(benchmark::State &state, const Painter &painter, QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::black);
        QPainter p(&img);
        painter.paint(p, QRectF(QPointF(0, 0), size));
    }
}

void BM_PaintProgressRingGlow(benchmark::State &state)
{
    paintLoop(state, ProgressRingPainter {0.62, 5, QColor(99, 209, 255), true}, {60, 60});
}
BENCHMARK(BM_PaintProgressRingGlow);

void BM_PaintDialRing(benchmark::State &state)
{
    paintLoop(state, DialRingPainter {0.37, QColor(199, 166, 102), 8, 60}, {180, 180});
}
BENCHMARK(BM_PaintDialRing);

// What an animating dial view repaints per frame: its face is kept in a pixmap.
void BM_PaintDialRingFrame(benchmark::State &state)
{
    const DialRingPainter painter {0.37, QColor(199, 166, 102), 8, 60};
    const QRectF frame(0, 0, 180, 180);
    QPixmap face(180, 180);
    face.fill(Qt::transparent);
    {
        QPainter p(&face);
        painter.paintFace(p, frame);
    }
    QImage img(180, 180, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::black);
        QPainter p(&img);
        p.drawPixmap(0, 0, face);
        painter.paintValue(p, frame);
    }
}
BENCHMARK(BM_PaintDialRingFrame);

void BM_PaintTickGauge(benchmark::State &state)
{
    paintLoop(state, TickGaugePainter {0.5, QColor(51, 199, 89), 40, 7, 2}, {80, 80});
}
BENCHMARK(BM_PaintTickGauge);

// One ticker frame with n springs in flight.
void BM_TickerFrame(benchmark::State &state)
{
    std::vector<std::unique_ptr<Anim::SpringValue>> springs;
    for (int i = 0; i < state.range(0); ++i)
        springs.push_back(std::make_unique<Anim::SpringValue>(NotchTheme::content, 0));
    for (auto _ : state) {
        state.PauseTiming();
        for (auto &s : springs) {
            s->snapTo(0);
            s->setTarget(1);
        }
        state.ResumeTiming();
        Anim::Ticker::instance().advance(Anim::Ticker::kFrameMs / 1000.0);
    }
}
BENCHMARK(BM_TickerFrame)->Arg(1)->Arg(16)->Arg(128);

// An icon looked up by name in a theme whose index.theme lists 33,000 folders (1,500 of them with
// sections), as a broken or hostile theme may: the first look-up parses it, later ones find it
// parsed while the file stays.
struct WideTheme
{
    WideTheme()
    {
        const QString theme = dir.path() + QStringLiteral("/wide");
        QByteArray names;
        for (int i = 0; i < 33000; ++i)
            names += QByteArray::number(i, 36) + ',';
        QByteArray index = "[Icon Theme]\nName=Wide\nDirectories=" + names + "\n";
        for (int i = 0; i < 1500; ++i)
            index += "\n[" + QByteArray::number(i, 36) + "]\nSize=48\nType=Fixed\n";
        QDir().mkpath(theme + QStringLiteral("/a"));
        QFile file(theme + QStringLiteral("/index.theme"));
        if (file.open(QIODevice::WriteOnly))
            file.write(index);
        // As installed a while ago: a file written a moment ago is not kept parsed.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        QFile icon(theme + QStringLiteral("/a/app.png"));
        if (icon.open(QIODevice::WriteOnly))
            icon.write("png");
        where.bases = {dir.path()};
    }
    QTemporaryDir dir;
    IconFiles::SearchPath where;
};

void BM_IconThemeLookupWide(benchmark::State &state)
{
    WideTheme wide;
    IconFiles::ThemeCache themes;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            IconFiles::find(QStringLiteral("app"), QStringLiteral("wide"), 48, wide.where, themes));
    state.counters["parses"] = themes.parses();
}
BENCHMARK(BM_IconThemeLookupWide)->Unit(benchmark::kMillisecond);

void BM_IconThemeFirstLookupWide(benchmark::State &state)
{
    WideTheme wide;
    for (auto _ : state) {
        IconFiles::ThemeCache themes;
        benchmark::DoNotOptimize(
            IconFiles::find(QStringLiteral("app"), QStringLiteral("wide"), 48, wide.where, themes));
    }
}
BENCHMARK(BM_IconThemeFirstLookupWide)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
