#include "platform/paths/app_paths.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs with XDG_RUNTIME_DIR and XDG_CACHE_HOME pointing at fresh folders (the runtime one made
// with the mode given), and puts the test's own back afterwards.
class PrivateDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
            saved.append(qgetenv(name));
        runtime = testenv::freshDir(QStringLiteral("runtime"));
        cache = testenv::freshDir(QStringLiteral("cache"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", saved.at(0));
        qputenv("XDG_CACHE_HOME", saved.at(1));
    }

    QList<QByteArray> saved;
    QString runtime;
    QString cache;
};

TEST_F(PrivateDirTest, MadeInTheRuntimeFolderClosedToOthers)
{
    const auto dir = AppPaths::privateDir(QStringLiteral("cards"));
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, runtime + QStringLiteral("/Velmora/cards"));
    EXPECT_EQ(modeOf(*dir), 0700u);
    EXPECT_EQ(modeOf(runtime + QStringLiteral("/Velmora")), 0700u);
    // A folder that is there but open to others is closed, not refused.
    ASSERT_EQ(::chmod(QFile::encodeName(*dir).constData(), 0755), 0);
    EXPECT_EQ(AppPaths::privateDir(QStringLiteral("cards")), dir);
    EXPECT_EQ(modeOf(*dir), 0700u);
    // A name is one folder, never a way out of it.
    for (const char *bad : {"", ".", "..", "a/b"})
        EXPECT_FALSE(AppPaths::privateDir(QString::fromLatin1(bad))) << bad;
}

TEST_F(PrivateDirTest, WithoutAPrivateRuntimeFolderTheCacheIsUsed)
{
    // Open to others, as the runtime folder must never be: not trusted.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0755), 0);
    EXPECT_EQ(AppPaths::privateDir(QStringLiteral("cards")), cache + QStringLiteral("/Velmora/cards"));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(AppPaths::privateDir(QStringLiteral("cards")), cache + QStringLiteral("/Velmora/cards"));
    EXPECT_EQ(modeOf(cache + QStringLiteral("/Velmora/cards")), 0700u);
    EXPECT_FALSE(QFileInfo::exists(runtime + QStringLiteral("/Velmora")));
}

TEST_F(PrivateDirTest, ALinkOrAnotherUsersFolderIsRefusedAndLeftAsItIs)
{
    const QString elsewhere = testenv::freshDir(QStringLiteral("elsewhere"));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(runtime + QStringLiteral("/Velmora")));
    ASSERT_TRUE(QFile::link(elsewhere, runtime + QStringLiteral("/Velmora/cards")));
    EXPECT_FALSE(AppPaths::privateDir(QStringLiteral("cards")));
    EXPECT_EQ(modeOf(elsewhere), 0755u);
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_TRUE(QDir().mkpath(runtime + QStringLiteral("/Velmora/theirs")));
    const QByteArray theirs = QFile::encodeName(runtime + QStringLiteral("/Velmora/theirs"));
    ASSERT_EQ(::chmod(theirs.constData(), 0755), 0);
    ASSERT_EQ(::chown(theirs.constData(), 4242, 4242), 0);
    EXPECT_FALSE(AppPaths::privateDir(QStringLiteral("theirs")));
    EXPECT_EQ(modeOf(QFile::decodeName(theirs)), 0755u);
}

} // namespace
