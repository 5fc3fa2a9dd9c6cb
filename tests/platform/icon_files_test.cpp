#include "platform/files/icon_files.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A theme listing `listed` folders (short names, the first hundred listed twice), of which the
// first `sized` have sections: 48-pixel folders.
QByteArray indexTheme(int listed, int sized, const QByteArray &extra = {})
{
    QByteArray names;
    for (int i = 0; i < listed; ++i)
        names += QByteArray::number(i, 36) + ',';
    for (int i = 0; i < std::min(listed, 100); ++i)
        names += QByteArray::number(i, 36) + ',';
    QByteArray out = "[Icon Theme]\nName=Wide\nDirectories=" + names + "\n" + extra;
    for (int i = 0; i < sized; ++i)
        out += "\n[" + QByteArray::number(i, 36) + "]\nSize=48\nType=Fixed\n";
    return out;
}

QString folderName(int i)
{
    return QString::number(i, 36);
}

class IconThemes : public ::testing::Test
{
protected:
    void put(const QString &folder, const QString &icon) const
    {
        testenv::writeFile(theme + QLatin1Char('/') + folder + QLatin1Char('/') + icon + QStringLiteral(".png"), "png");
    }
    QString find(const QString &icon) { return IconFiles::find(icon, QStringLiteral("wide"), 48, where, themes); }
    // An index as installed a while ago (one written a moment ago is not kept parsed).
    void writeIndex(const QByteArray &bytes, int secondsAgo = 60) const
    {
        const QString path = theme + QStringLiteral("/index.theme");
        testenv::writeFile(path, bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    }

    QString base = testenv::freshDir(QStringLiteral("icons"));
    QString theme = base + QStringLiteral("/wide");
    IconFiles::SearchPath where {{base}, {}};
    IconFiles::ThemeCache themes;
};

TEST_F(IconThemes, AThemeOfTensOfThousandsOfFoldersIsLookedInUpToItsCap)
{
    constexpr int kListed = 33000;
    constexpr int kSized = IconFiles::kMaxThemeFolders + 500;
    const QByteArray index = indexTheme(kListed, kSized);
    ASSERT_LT(index.size(), 256 * 1024) << "within the size an index may have";
    writeIndex(index);
    put(folderName(10), QStringLiteral("near"));
    put(folderName(IconFiles::kMaxThemeFolders - 1), QStringLiteral("last"));
    put(folderName(IconFiles::kMaxThemeFolders), QStringLiteral("past-the-cap"));
    const struct
    {
        const char *icon;
        QString found;
    } cases[] = {
        {"near", folderName(10)},
        {"last", folderName(IconFiles::kMaxThemeFolders - 1)},
        {"past-the-cap", {}},
        {"missing", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.icon);
        const QString path = find(QString::fromLatin1(c.icon));
        EXPECT_EQ(path, c.found.isEmpty() ? QString() : theme + QLatin1Char('/') + c.found + '/' + c.icon + ".png");
    }
    EXPECT_EQ(themes.parses(), 1) << "one parse for every look-up while the file stays";
}

TEST_F(IconThemes, AChangedIndexIsParsedAgain)
{
    writeIndex(indexTheme(2, 1));
    put(folderName(0), QStringLiteral("first"));
    put(folderName(1), QStringLiteral("second"));
    EXPECT_TRUE(find(QStringLiteral("second")).isEmpty()) << "its folder has no section yet";
    EXPECT_FALSE(find(QStringLiteral("first")).isEmpty());
    EXPECT_EQ(themes.parses(), 1);
    // Written again with its old time: the size and the change time tell.
    writeIndex(indexTheme(2, 2));
    EXPECT_EQ(find(QStringLiteral("second")), theme + QStringLiteral("/1/second.png"));
    EXPECT_EQ(themes.parses(), 2);
    // Gone, then back: a theme without its index is no theme.
    QFile::remove(theme + QStringLiteral("/index.theme"));
    EXPECT_TRUE(find(QStringLiteral("first")).isEmpty());
    writeIndex(indexTheme(2, 2, "Inherits=other\n"));
    EXPECT_FALSE(find(QStringLiteral("first")).isEmpty());
    EXPECT_EQ(themes.parses(), 3);
    // Written a moment ago, it may change again unseen within its time stamp: parsed each time.
    writeIndex(indexTheme(2, 1), 0);
    EXPECT_TRUE(find(QStringLiteral("second")).isEmpty());
    EXPECT_TRUE(find(QStringLiteral("second")).isEmpty());
    EXPECT_EQ(themes.parses(), 5);
}

} // namespace
