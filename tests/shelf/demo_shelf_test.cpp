#include "shelf/demo_shelf.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(DemoShelf, SamplesThenTheDesktopEntryThenOnePicture)
{
    const QString root = testenv::freshDir(QStringLiteral("demo-shelf"));
    const QString samples = root + QStringLiteral("/share/velmora/samples");
    testenv::writeFile(samples + QStringLiteral("/notch.png"), "png");
    testenv::writeFile(samples + QStringLiteral("/quick-start.pdf"), "%PDF");
    // A FIFO where a sample belongs is no file to show (and must not be opened).
    ASSERT_EQ(::mkfifo(QFile::encodeName(samples + QStringLiteral("/welcome.txt")).constData(), 0600), 0);
    const QString entry = root + QStringLiteral("/share/applications/com.halvardon.Velmora.desktop");
    testenv::writeFile(entry, "[Desktop Entry]\n");
    const QString noPictures = root + QStringLiteral("/backgrounds");
    testenv::writeFile(noPictures + QStringLiteral("/notes.txt"), "x");
    const QString pictures = root + QStringLiteral("/wallpapers");
    for (const char *name : {"b.png", "a.JPG", "0.gif"})
        testenv::writeFile(pictures + QLatin1Char('/') + QLatin1String(name), "x");

    DemoShelf::Sources sources;
    sources.sampleFolder = samples;
    sources.installedDesktopFile = entry;
    sources.pictureFolders = {root + QStringLiteral("/missing"), noPictures, pictures};
    QStringList shown;
    for (const QUrl &url : DemoShelf::urls(sources))
        shown << url.toLocalFile();
    EXPECT_EQ(shown,
        QStringList({samples + QStringLiteral("/notch.png"), samples + QStringLiteral("/quick-start.pdf"), entry,
            pictures + QStringLiteral("/a.JPG")}))
        << shown.join(QLatin1Char('\n')).toStdString();

    // Nothing installed beside the binary: only the picture.
    DemoShelf::Sources bare;
    bare.pictureFolders = {pictures};
    EXPECT_EQ(DemoShelf::urls(bare).size(), 1);
}
