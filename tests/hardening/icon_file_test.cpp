// Icons named from outside, by path or by theme name, that are FIFOs, huge or pixel bombs: the
// GUI thread never opens them, and they end as no icon.
#include "components/icons.h"

#include "support/test_env.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray png(QColor color, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small PNG whose header claims a huge size, its checksum mended.
QByteArray claimingPng(quint32 side)
{
    QByteArray bytes = png(Qt::red, 8);
    qToBigEndian(side, bytes.data() + 16);
    qToBigEndian(side, bytes.data() + 20);
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    qToBigEndian(~crc, bytes.data() + 29);
    return bytes;
}

QString themeFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/icons/hicolor");
}

// The hicolor theme in the user's data folder, with one folder of 48-pixel application icons.
void writeTheme()
{
    testenv::writeFile(themeFolder() + QStringLiteral("/index.theme"),
        "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nContext=Applications\n"
        "Type=Threshold\n");
}

QImage painted(const QIcon &icon)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    icon.paint(&p, image.rect());
    return image;
}

// Loads the icon, counting the ticks of a 10 ms timer meanwhile: a blocked GUI thread counts none.
// A load over in less than a few ticks says nothing either way.
struct Loaded
{
    bool ended = false;
    bool null = true;
    int ticks = 0;
    qint64 tookMs = 0;
    QImage image;
};
Loaded load(const QString &nameOrPath)
{
    Loaded out;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++out.ticks; });
    tick.start(10);
    QElapsedTimer took;
    took.start();
    const QIcon icon = Icons::appIcon(nameOrPath);
    (void)painted(icon); // asks for it, as a view does
    out.ended = QTest::qWaitFor([&] { return !Icons::loading(nameOrPath); }, 5000);
    out.tookMs = took.elapsed();
    EXPECT_TRUE(testenv::drainQueued()); // what the loading handed back, taken in
    out.null = icon.isNull();
    out.image = painted(icon);
    return out;
}

TEST(OutsideIcons, FifosHugeFilesAndPixelBombsEndAsNoIcon)
{
    Icons::setSearchPath(IconFiles::SearchPath::system());
    writeTheme();
    const QString apps = themeFolder() + QStringLiteral("/48x48/apps");
    const QString files = testenv::freshDir(QStringLiteral("icon-files"));
    QDir().mkpath(apps);
    ASSERT_EQ(::mkfifo(QFile::encodeName(files + QStringLiteral("/fifo.png")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(apps + QStringLiteral("/velmora-fifo-app.png")).constData(), 0600), 0);
    testenv::writeFile(files + QStringLiteral("/huge.png"), QByteArray(3 * 1024 * 1024, 'x'));
    testenv::writeFile(files + QStringLiteral("/bomb.png"), claimingPng(30000));
    testenv::writeFile(apps + QStringLiteral("/velmora-bomb-app.png"), claimingPng(30000));
    struct Case
    {
        const char *name;
        QString icon;
    };
    const Case cases[] = {
        {"FIFO by path", files + QStringLiteral("/fifo.png")},
        {"FIFO by theme name", QStringLiteral("velmora-fifo-app")},
        {"3 MiB file", files + QStringLiteral("/huge.png")},
        {"pixel bomb by path", files + QStringLiteral("/bomb.png")},
        {"pixel bomb by theme name", QStringLiteral("velmora-bomb-app")},
        {"a folder", files},
        {"nothing there", QStringLiteral("velmora-no-such-icon")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = load(c.icon);
        EXPECT_TRUE(loaded.ended);
        EXPECT_TRUE(loaded.null);
        if (loaded.tookMs >= 50) {
            EXPECT_GT(loaded.ticks, 0) << "the GUI thread kept running";
        }
    }
}

TEST(OutsideIcons, RealIconsArriveByPathAndByThemeName)
{
    writeTheme();
    testenv::writeFile(themeFolder() + QStringLiteral("/48x48/apps/velmora-green-app.png"), png(Qt::green, 48));
    const QString file = testenv::freshDir(QStringLiteral("icon-real")) + QStringLiteral("/blue.png");
    testenv::writeFile(file, png(Qt::blue, 256));
    struct Case
    {
        const char *name;
        QString icon;
        QColor color;
    };
    // Names are looked up only where the app says: none given, none found.
    Icons::setSearchPath({});
    EXPECT_TRUE(load(QStringLiteral("velmora-green-app")).null);
    // Given the folders, the name missed before is looked for again.
    Icons::setSearchPath(IconFiles::SearchPath::system());
    const Case cases[] = {
        {"by theme name", QStringLiteral("velmora-green-app"), Qt::green},
        {"by path, scaled down", file, Qt::blue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = load(c.icon);
        ASSERT_TRUE(loaded.ended);
        EXPECT_FALSE(loaded.null);
        EXPECT_EQ(loaded.image.pixelColor(24, 24), c.color);
        EXPECT_EQ(loaded.image.pixelColor(2, 45), c.color) << "fills the square";
    }
}

} // namespace
