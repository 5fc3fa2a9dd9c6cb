#include "platform/quiet/camera_watch.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 10000; // generous: the suite runs on a loaded machine

bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

TEST(CameraWatch, ReportsOpensAndClosesOfVideoNodesAndNodesComingAndGoing)
{
    QTemporaryDir dev;
    ASSERT_TRUE(touch(dev.filePath(QStringLiteral("video0"))));
    ASSERT_TRUE(touch(dev.filePath(QStringLiteral("null"))));
    CameraWatch watch(dev.path());
    ASSERT_TRUE(watch.isWatching());
    EXPECT_EQ(watch.watchedNodes(), QStringList {QStringLiteral("video0")});
    QSignalSpy spy(&watch, &CameraWatch::changed);

    // Another device in the folder is none of our business.
    {
        QFile other(dev.filePath(QStringLiteral("null")));
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    }
    EXPECT_FALSE(spy.wait(300));

    QFile camera(dev.filePath(QStringLiteral("video0")));
    ASSERT_TRUE(camera.open(QIODevice::ReadOnly));
    ASSERT_TRUE(spy.wait(kWaitMs)); // opened
    spy.clear();
    camera.close();
    ASSERT_TRUE(spy.wait(kWaitMs)); // closed

    // A node plugged in later is watched from then on.
    spy.clear();
    ASSERT_TRUE(touch(dev.filePath(QStringLiteral("video1"))));
    ASSERT_TRUE(spy.wait(kWaitMs));
    EXPECT_EQ(watch.watchedNodes(), (QStringList {QStringLiteral("video0"), QStringLiteral("video1")}));
    spy.clear();
    {
        QFile late(dev.filePath(QStringLiteral("video1")));
        ASSERT_TRUE(late.open(QIODevice::ReadOnly));
    }
    ASSERT_TRUE(spy.wait(kWaitMs));

    // Unplugged: reported, and no longer watched.
    spy.clear();
    ASSERT_TRUE(QFile::remove(dev.filePath(QStringLiteral("video1"))));
    ASSERT_TRUE(spy.wait(kWaitMs));
    QDeadlineTimer deadline(kWaitMs);
    while (watch.watchedNodes().size() > 1 && !deadline.hasExpired())
        spy.wait(50);
    EXPECT_EQ(watch.watchedNodes(), QStringList {QStringLiteral("video0")});
}

TEST(CameraWatch, AMissingFolderLeavesTheCallerToPoll)
{
    QTemporaryDir dev;
    const CameraWatch watch(dev.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(watch.isWatching());
    EXPECT_TRUE(watch.watchedNodes().isEmpty());
}
