#include "app/ui/tool_hooks.h"
#include "core/live_activity.h"
#include "platform/clock/manual_clock.h"
#include "shelf/shelf_store.h"
#include "support/test_env.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ShelfHooksTest : public ::testing::Test
{
protected:
    ShelfHooksTest()
    {
        ShelfStore::Options o;
        o.filePath = testenv::freshDir(QStringLiteral("data")) + QStringLiteral("/shelf.json");
        o.downloadsDir = testenv::freshDir(QStringLiteral("downloads"));
        store = std::make_unique<ShelfStore>(o, clock, center);
        store->runInBackground = [](std::function<void()> job) { job(); };
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    }
    QString picture(const QString &name)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = folder + u'/' + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QString folder = testenv::freshDir(QStringLiteral("files"));
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    LiveActivityCenter center {clock};
    std::unique_ptr<ShelfStore> store;
};

TEST_F(ShelfHooksTest, ConvertFileShelvesItAndConvertsItToJpg)
{
    picture(QStringLiteral("shot.png"));
    ToolHooks::convertFile(*store, folder + QStringLiteral("/./shot.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->items().size() == 2; }));
    EXPECT_EQ(store->items().first().name, QStringLiteral("shot.jpg"));
    EXPECT_EQ(store->items().last().name, QStringLiteral("shot.png"));
}

TEST_F(ShelfHooksTest, ConversionChoicesOpenOnTheFirstPicture)
{
    // Named like a picture, yet nothing a decoder reads: not offered.
    store->add({QUrl::fromLocalFile(picture(QStringLiteral("a.png"))),
        QUrl::fromLocalFile(file(QStringLiteral("fake.png"), "not a picture")),
        QUrl::fromLocalFile(file(QStringLiteral("notes.txt"), "text"))});
    ToolHooks::openConversionChoices(*store);
    ASSERT_TRUE(store->converting());
    EXPECT_EQ(store->converting()->name, QStringLiteral("a.png"));
    store->remove(*store->converting());
    ToolHooks::openConversionChoices(*store);
    EXPECT_FALSE(store->converting());
}

} // namespace
