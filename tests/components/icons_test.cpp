/*
 * Checks the symbol icon table, the drawing of symbols in a tint, and the pixmap cache behind it.
 * Names go in as strings; the tests look at the pixmaps that come out, at the number of cached
 * entries and at the text of the debug log. The cache is shared between tests, so the cache test
 * empties it before counting, and the log test points the log at a fresh file before it mentions
 * the unknown name. How much was drawn is measured with kittest::inkCount, which counts pixels of
 * any alpha above zero.
 */
#include "components/icons.h"

#include "core/debug_log.h"
#include "kit_test_util.h"
#include "support/test_env.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Every symbol name the product's views ask for.
const char *const kUsedSymbols[] = {
    "app.dashed",
    "app.fill",
    "arrow.clockwise",
    "arrow.counterclockwise",
    "arrow.down.app.fill",
    "arrow.down.circle.fill",
    "arrow.down.right.and.arrow.up.left",
    "arrow.down.to.line",
    "arrow.left.arrow.right",
    "arrow.triangle.branch",
    "arrow.up.right",
    "backward.fill",
    "battery.0percent",
    "battery.25percent",
    "battery.50percent",
    "battery.75percent",
    "battery.100percent",
    "bell",
    "bell.badge.fill",
    "bell.slash",
    "bolt.fill",
    "brain.head.profile",
    "briefcase.fill",
    "bubble.left.and.bubble.right",
    "calendar",
    "calendar.badge.exclamationmark",
    "camera",
    "camera.viewfinder",
    "chart.bar",
    "chart.bar.fill",
    "checklist",
    "checklist.checked",
    "checkmark",
    "checkmark.circle",
    "checkmark.circle.fill",
    "chevron.down",
    "chevron.left",
    "chevron.left.forwardslash.chevron.right",
    "chevron.right",
    "chevron.up",
    "circle",
    "clock.arrow.circlepath",
    "clock.fill",
    "cpu",
    "cup.and.saucer.fill",
    "cursorarrow.motionlines",
    "display",
    "doc.on.doc",
    "doc.text",
    "dock.rectangle",
    "eject.fill",
    "exclamationmark.circle.fill",
    "externaldrive",
    "eye.fill",
    "flag.checkered",
    "forward.fill",
    "gamecontroller.fill",
    "gauge.with.needle",
    "gearshape",
    "gearshape.fill",
    "gift.fill",
    "globe",
    "hourglass",
    "internaldrive",
    "leaf.fill",
    "lifepreserver",
    "line.3.horizontal",
    "lock.fill",
    "mappin.and.ellipse",
    "memorychip",
    "menubar.dock.rectangle",
    "menubar.rectangle",
    "moon.fill",
    "music.note",
    "note.text",
    "pause.fill",
    "pencil",
    "photo.badge.arrow.down.fill",
    "play.fill",
    "play.rectangle",
    "plus.circle.fill",
    "plus.forwardslash.minus",
    "rectangle.topthird.inset.filled",
    "server.rack",
    "sparkle",
    "sparkles",
    "speaker.slash.fill",
    "square.and.arrow.up",
    "square.and.pencil",
    "square.grid.2x2",
    "square.stack.3d.up.fill",
    "stop.fill",
    "stopwatch",
    "stopwatch.fill",
    "sun.max",
    "sunrise",
    "sunrise.fill",
    "switch.2",
    "terminal",
    "timer",
    "trash",
    "trash.fill",
    "tray.and.arrow.down",
    "tray.full",
    "video.fill",
    "video.slash",
    "wand.and.stars",
    "waveform",
    "wrench.and.screwdriver",
    "xmark",
    "bubble.left",
    "gear",
    "keyboard",
    "ladybug",
    "lightbulb",
    "rectangle.grid.2x2",
    "star",
    "text.bubble",
};

} // namespace

TEST(Icons, TableCoversEverySymbolTheViewsUse)
{
    // Missing names are gathered and reported in one message, so a single run lists every gap
    // instead of stopping at the first.
    QStringList missing;
    for (const char *name : kUsedSymbols)
        if (!Icons::has(QString::fromLatin1(name)))
            missing << QString::fromLatin1(name);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
    // The collapsed view's stand-in for the agent mark.
    EXPECT_TRUE(Icons::has("sparkle"));
}

TEST(Icons, EverySymbolRendersInkInItsTint)
{
    // Three different channel values, so that a swapped or dropped channel fails the exact
    // comparison below.
    const QColor tint(200, 40, 90);
    for (const QString &name : Icons::symbols()) {
        const QPixmap pm = Icons::pixmap(name, 24, tint);
        // A null pixmap has no pixels to sample, so the test stops here and names the symbol.
        ASSERT_FALSE(pm.isNull()) << name.toStdString();
        const QImage img = pm.toImage();
        EXPECT_GT(kittest::inkCount(img), 20) << name.toStdString();
        // A template: every opaque pixel carries the tint.
        bool sawOpaque = false;
        // Both loops end at the first pixel with alpha 255, and that one is compared. Partly
        // covered edge pixels are passed over, because rounding in premultiplied form can shift
        // their colour.
        for (int y = 0; y < img.height() && !sawOpaque; ++y)
            for (int x = 0; x < img.width() && !sawOpaque; ++x)
                if (qAlpha(img.pixel(x, y)) == 255) {
                    EXPECT_EQ(QColor(img.pixel(x, y)).rgb(), tint.rgb()) << name.toStdString();
                    sawOpaque = true;
                }
        // A symbol without one fully opaque pixel would slip past the colour check, so that is a
        // failure too.
        EXPECT_TRUE(sawOpaque) << name.toStdString();
    }
}

TEST(Icons, FilledWeightsCarryMoreInkThanOutlines)
{
    const auto ink = [](const char *name) { return kittest::inkCount(Icons::pixmap(name, 40, Qt::white).toImage()); };
    // Integer arithmetic: an outline of 200 inked pixels gives 200 * 3 / 2 = 300, so the filled
    // form would need at least 301.
    EXPECT_GT(ink("checkmark.circle.fill"), ink("checkmark.circle") * 3 / 2);
    EXPECT_GT(ink("gearshape.fill"), ink("gearshape"));
    // The cut-out check stays visible inside the filled disc.
    const QImage filled = Icons::pixmap("checkmark.circle.fill", 40, Qt::white).toImage();
    // Column 20, row 23 is just below the centre of the 40 px pixmap; a disc without the cut-out
    // would read 255 there.
    EXPECT_LT(qAlpha(filled.pixel(20, 23)), 255);
}

TEST(Icons, UnknownSymbolDrawsNothingAndLogsOnce)
{
    const QString log = testenv::freshDir() + "/debug.log";
    // Has to come before the first use of the name, or its single message could land in another
    // log.
    DebugLog::configureForTesting(log);
    EXPECT_FALSE(Icons::has("no.such.symbol"));
    EXPECT_TRUE(Icons::pixmap("no.such.symbol", 16, Qt::white).isNull());
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter has its own scope, so it has finished with the image before the pixels are
        // counted.
        QPainter p(&img);
        Icons::paint(p, img.rect(), "no.such.symbol", 16, Qt::white);
    }
    EXPECT_EQ(kittest::inkCount(img), 0);
    // Flushed while the test path is still set, so the message is in the file when it is read
    // below.
    DebugLog::flush();
    DebugLog::configureForTesting(std::nullopt);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // has(), pixmap() and paint() have all met the name by now, yet one message is expected: later
    // misses stay silent.
    EXPECT_EQ(text.count("icons: no icon for no.such.symbol"), 1) << text.toStdString();
}

TEST(Icons, CacheKeyedBySizeColourAndRatio)
{
    // The sizes below are absolute counts, so entries left by other tests have to go first.
    Icons::clearCache();
    const QPixmap a = Icons::pixmap("timer", 16, Qt::white);
    const QPixmap b = Icons::pixmap("timer", 16, Qt::white);
    // Equal QPixmap cache keys mean both share the same contents; two separate renderings would
    // have different keys.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(Icons::cacheSize(), 1);
    (void)Icons::pixmap("timer", 16, Qt::red);
    (void)Icons::pixmap("timer", 20, Qt::white);
    const QPixmap hi = Icons::pixmap("timer", 16, Qt::white, 2.0);
    // Size 16 white, 16 red, 20 white and 16 white at ratio 2.0 make four entries; the repeated
    // first request added none.
    EXPECT_EQ(Icons::cacheSize(), 4);
    // QPixmap::width() counts device pixels: 16 logical pixels times 2.0 gives 32.
    EXPECT_EQ(hi.width(), 32);
    EXPECT_DOUBLE_EQ(hi.devicePixelRatio(), 2.0);
}
