/*
 * Exercises the store behind the shelf: adding, saving and loading, finding moved files, answering
 * drops and converting pictures. The fixture supplies scratch folders, a clock that moves when
 * told to, and makeStore, which wires a ShelfStore to them. A typical test changes the store,
 * calls flush and compares items() or the JSON on disk with what it expects. Outward effects go
 * through function members such as openPath and runInBackground, which tests replace to record
 * calls or to choose when a job runs. Work the store finishes later needs the event loop, so those
 * tests process events or wait before checking.
 */
#include "core/byte_format.h"
#include "core/live_activity.h"
#include "platform/clock/manual_clock.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/file_bookmark.h"
#include "platform/files/memory_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/image/libheif_decoder.h"
#include "shelf/demo_shelf.h"
#include "shelf/shelf_store.h"
#include "shelf_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <QImage>

#include <sys/stat.h>

using shelftest::makeFile;

namespace {

// The stores are locals of the test bodies, so they are destroyed before the clock, center and
// quit they were given. clock is declared ahead of center because center is constructed from it.
class ShelfStoreTest : public ::testing::Test
{
protected:
    ShelfStoreTest()
        : folder(testenv::freshDir(QStringLiteral("files")))
        , dataDir(testenv::freshDir(QStringLiteral("data")))
        , center(clock)
    { }

    // Without a file argument the store uses shelf.json in dataDir, so a second call in the same
    // test loads what the first store saved. A null heif leaves the store without a decoder for
    // HEIF pictures.
    std::unique_ptr<ShelfStore> makeStore(std::shared_ptr<StoreFile> file = {}, const HeifDecoder *heif = nullptr)
    {
        if (!file)
            file = std::make_shared<DiskStoreFile>(dataDir + QStringLiteral("/shelf.json"), ShelfStore::kFile);
        return std::make_unique<ShelfStore>(std::move(file), quit,
            ShelfStore::Options {.clock = clock,
                .center = center,
                .downloadsDir = testenv::freshDir(QStringLiteral("downloads")),
                .convertedDir = dataDir + QStringLiteral("/Converted"),
                .heif = heif});
    }
    QStringList names(const ShelfStore &s) const
    {
        QStringList out;
        for (const ShelfItem &i : s.items())
            out.append(i.name);
        return out;
    }
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(folder + QLatin1Char('/') + name); }
    QString shelfFile() const { return dataDir + QStringLiteral("/shelf.json"); }
    // Reads the disk and not the store, so recent changes show up once the store has been flushed
    // or destroyed. Content that does not parse gives an empty array.
    QJsonArray saved() const { return QJsonDocument::fromJson(testenv::readFile(shelfFile())).array(); }

    QString folder;
    QString dataDir;
    ManualClock clock;
    LiveActivityCenter center;
    QuitSaves quit;
};

TEST_F(ShelfStoreTest, AddsNewFilesLastGivenFirstAndSkipsWhatItCannotOrNeedNotAdd)
{
    for (const char *n : {"x", "y", "a", "b", "c"})
        makeFile(folder, QString::fromLatin1(n));
    auto store = makeStore();
    store->add({url("y")});
    store->add({url("x")});
    store->add({url("a"), url("b"), url("c")});
    // Later calls go in front of earlier ones, and within a call the last file ends up first: y,
    // then x y, then c b a x y.
    EXPECT_EQ(names(*store), (QStringList {"c", "b", "a", "x", "y"}));

    // Writes out the changes so far, so that a save still waiting from the calls above cannot
    // alter the file after before has been read.
    store->flush();
    const QByteArray before = testenv::readFile(shelfFile());
    QSignalSpy changed(store.get(), &ShelfStore::itemsChanged);
    store->add({url("a"), // on the shelf
        QUrl::fromLocalFile(folder + QStringLiteral("/sub/../b")), // the same path, spelt otherwise
        QUrl::fromLocalFile(folder + QStringLiteral("/./c")),
        url("missing"), // nothing there
        QUrl(QStringLiteral("https://example.com/file.zip"))}); // not a file
    EXPECT_EQ(changed.count(), 0);
    store->flush();
    EXPECT_EQ(testenv::readFile(shelfFile()), before) << "a call that adds nothing writes nothing";

    makeFile(folder, QStringLiteral("d"));
    // The same file twice in one call: comparing with the items already on the shelf when the call
    // began would not catch this.
    store->add({url("d"), url("d")});
    EXPECT_EQ(names(*store).count(QStringLiteral("d")), 1);
}

TEST_F(ShelfStoreTest, KeepsThirtyNewestAndSavesThem)
{
    QList<QUrl> urls;
    // Creates f0 to f34. The last one given comes first, so f34 leads, f5 is the thirtieth, and
    // the oldest five, f0 to f4, fall off.
    for (int i = 0; i < 35; ++i)
        urls.append(QUrl::fromLocalFile(makeFile(folder, QStringLiteral("f%1").arg(i))));
    auto store = makeStore();
    store->add(urls);
    ASSERT_EQ(store->items().size(), 30);
    EXPECT_EQ(store->items().first().name, QStringLiteral("f34"));
    EXPECT_EQ(store->items().last().name, QStringLiteral("f5"));
    store->flush();
    EXPECT_EQ(saved().size(), 30);
}

TEST_F(ShelfStoreTest, SavedFileRoundTripsAndALongFileLoadsItsFirstThirtyUntilTheNextChange)
{
    makeFile(folder, QStringLiteral("one"));
    {
        // There is no flush in this block. The store's destruction at its end has to have written
        // the file that is read next.
        auto store = makeStore();
        store->add({url("one")});
    }
    const QByteArray bytes = testenv::readFile(shelfFile());
    // Takes out each backslash-slash pair first, so a slash that remains would be one written
    // without its escape.
    EXPECT_FALSE(QByteArray(bytes).replace("\\/", "").contains('/')) << "slashes inside strings are escaped";
    const QJsonObject entry = saved().at(0).toObject();
    EXPECT_EQ(entry.keys(), (QStringList {"addedAt", "bookmark", "id", "name"}));
    EXPECT_EQ(entry.value("id").toString(), entry.value("id").toString().toUpper());
    // The time is saved as seconds with a fraction, less a fixed offset. A clock at 978307201500
    // ms since the Unix epoch would be saved as 1.5.
    EXPECT_DOUBLE_EQ(entry.value("addedAt").toDouble(), clock.now().toMSecsSinceEpoch() / 1000.0 - 978307200.0);

    QJsonArray many;
    for (int i = 0; i < 35; ++i) {
        // The copies share one bookmark and differ in id and name. Loading therefore must not
        // merge entries that lead to the same file, or fewer than thirty items would come back.
        QJsonObject o = entry;
        o.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        o.insert("name", QStringLiteral("n%1").arg(i));
        many.append(o);
    }
    testenv::writeFile(shelfFile(), QJsonDocument(many).toJson());
    auto store = makeStore();
    EXPECT_EQ(store->items().size(), 30);
    EXPECT_EQ(store->items().first().name, QStringLiteral("n0"));
    // Loading took thirty entries but left the file with its 35. The removal below triggers a save
    // of what is in memory, 30 - 1 = 29, and with it the five entries that were not loaded are
    // gone from disk.
    EXPECT_EQ(saved().size(), 35);
    store->remove(store->items().last());
    store->flush();
    EXPECT_EQ(saved().size(), 29);
}

TEST_F(ShelfStoreTest, AnUndecodableEntryIsSkippedAndTheFileKeptAsideBeforeTheSaveThatDropsIt)
{
    const QString good = makeFile(folder, QStringLiteral("good"));
    // A real bookmark of an existing file, so the good entry can be resolved to its path after
    // loading.
    const QByteArray bookmark = FileBookmark::create(good).value();
    const QJsonObject ok {{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        {"bookmark", QString::fromLatin1(bookmark.toBase64())}, {"name", "good"}, {"addedAt", 10.5}};
    // The bad entry stands first, so the log has to call it entry 0, and the good one behind it
    // shows that loading carries on after a skip.
    const QJsonObject bad {{"id", "not-a-uuid"}, {"bookmark", "AA=="}, {"name", "bad"}, {"addedAt", 1}};
    const QByteArray original = QJsonDocument(QJsonArray {bad, ok}).toJson();
    testenv::writeFile(shelfFile(), original);
    // Has to exist before the store, because the entry is skipped and logged while makeStore
    // constructs it.
    shelftest::LogCapture log;
    auto store = makeStore();
    EXPECT_EQ(names(*store), QStringList {"good"});
    EXPECT_EQ(store->items().first().resolvedPath(), good);
    EXPECT_TRUE(log.lines().contains("shelf: skipped entry 0 of shelf.json: has no valid id"))
        << log.lines().join('\n');
    EXPECT_EQ(testenv::readFile(shelfFile()), original) << "loading writes nothing";

    // The first change after loading. Its save would lose the skipped entry, so the original bytes
    // must turn up in a file beside shelf.json, while the new shelf.json holds two entries: good
    // and new.
    store->add({QUrl::fromLocalFile(makeFile(folder, QStringLiteral("new")))});
    store->flush();
    const QStringList aside = QDir(dataDir).entryList({"shelf.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(testenv::readFile(dataDir + '/' + aside.first()), original);
    EXPECT_EQ(saved().size(), 2);
}

TEST_F(ShelfStoreTest, AFileThatIsNoListStartsEmptyAndIsKeptAsideAtTheFirstSave)
{
    // One content is valid JSON of the wrong shape, the other does not parse. Both are to be
    // treated alike.
    for (const QByteArray &content : {QByteArray("{\"not\":\"a list\"}"), QByteArray("garbage[")}) {
        // Removes the copy set aside in the previous round; otherwise the second round would count
        // two.
        QDir(dataDir).removeRecursively();
        QDir().mkpath(dataDir);
        testenv::writeFile(shelfFile(), content);
        auto store = makeStore();
        EXPECT_TRUE(store->items().isEmpty());
        // The shelf is already empty here, yet clearing it must still lead to a save: the file is
        // expected to be set aside and replaced by an empty list.
        store->clear();
        store->flush();
        const QStringList aside = QDir(dataDir).entryList({"shelf.json.corrupt-*"});
        ASSERT_EQ(aside.size(), 1) << content.constData();
        EXPECT_EQ(testenv::readFile(dataDir + '/' + aside.first()), content);
        EXPECT_EQ(testenv::readFile(shelfFile()), "[]");
    }
}

TEST_F(ShelfStoreTest, AFileThatIsGoneStaysOnTheShelfAndResolvesAgainWhenItComesBack)
{
    const QString path = makeFile(folder, QStringLiteral("report.pdf"));
    auto store = makeStore();
    store->add({QUrl::fromLocalFile(path)});
    QFile::remove(path);
    // The item stays but has no path while its file is missing. Adding another file in that state
    // must not drop it either.
    EXPECT_FALSE(store->items().first().resolvedPath());
    store->add({QUrl::fromLocalFile(makeFile(folder, QStringLiteral("other")))});
    EXPECT_EQ(names(*store), (QStringList {"other", "report.pdf"}));
    // This is a newly created file, not the removed one. The item finds it because it has the same
    // path.
    makeFile(folder, QStringLiteral("report.pdf"));
    EXPECT_EQ(store->items().last().resolvedPath(), path);
    store->add({QUrl::fromLocalFile(path)});
    EXPECT_EQ(store->items().size(), 2) << "found by its path again, so not added twice";
}

TEST_F(ShelfStoreTest, ARenameInTheSameFolderKeepsTheItemButAReusedInodeIsNotTakenForIt)
{
    const QString path = makeFile(folder, QStringLiteral("draft.txt"));
    auto store = makeStore();
    store->add({QUrl::fromLocalFile(path)});
    // A copy taken before the rename. Its path is worked out at each call, so it follows the file
    // to final.txt, while name keeps what it was when the file was added.
    const ShelfItem item = store->items().first();
    QFile::rename(path, folder + QStringLiteral("/final.txt"));
    EXPECT_EQ(item.resolvedPath(), folder + QStringLiteral("/final.txt"));
    EXPECT_EQ(item.name, QStringLiteral("draft.txt"));

    struct stat before
    {
    };
    // Notes the inode number while the file still exists, to recognise it when a new file receives
    // it.
    ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/final.txt")).constData(), &before), 0);
    QFile::remove(folder + QStringLiteral("/final.txt"));
    // The file system hands the freed inode to a new file; it is another file all the same.
    bool reused = false;
    // Makes up to twenty files and stops at the first one that is given the freed inode.
    for (int i = 0; i < 20 && !reused; ++i) {
        struct stat st
        {
        };
        const QString next = makeFile(folder, QStringLiteral("new%1").arg(i));
        ::stat(QFile::encodeName(next).constData(), &st);
        reused = st.st_ino == before.st_ino;
    }
    // Checked ahead of the skip, so it also runs where no inode was reused. With reuse it shows
    // that an equal inode number alone does not make a new file the item's file.
    EXPECT_FALSE(item.resolvedPath());
    // tmpfs, for one, never hands a freed inode out again: the case cannot arise there.
    if (!reused)
        GTEST_SKIP() << "this file system did not reuse the freed inode";
}

TEST_F(ShelfStoreTest, DropsAcceptAnyLinkButAddOnlyFiles)
{
    auto store = makeStore();
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/"))});
    // The return value answers the drop and does not promise an item: a web link is accepted, yet
    // the shelf is still empty when the files are dropped further down.
    EXPECT_TRUE(store->handleDrop(&web));
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    EXPECT_FALSE(store->handleDrop(&text));
    QMimeData files;
    // No file named a was created, so of the two links just dropped can arrive.
    files.setUrls({url("a"), QUrl::fromLocalFile(makeFile(folder, QStringLiteral("dropped")))});
    EXPECT_TRUE(store->handleDrop(&files));
    EXPECT_TRUE(store->items().isEmpty()) << "files arrive after the drop is answered";
    QCoreApplication::processEvents();
    EXPECT_EQ(names(*store), QStringList {"dropped"});
    // A tile dragged out and dropped back adds nothing.
    EXPECT_TRUE(store->handleDrop(&files));
    // Gives the delayed add its chance to run; without this the count would be 1 even if the
    // second drop did add a duplicate.
    QCoreApplication::processEvents();
    EXPECT_EQ(store->items().size(), 1);
}

TEST_F(ShelfStoreTest, RevealOpenAndCopyLeaveOutFilesThatAreGone)
{
    const QString kept = makeFile(folder, QStringLiteral("kept"));
    const QString gone = makeFile(folder, QStringLiteral("gone"));
    auto store = makeStore();
    store->add({QUrl::fromLocalFile(kept), QUrl::fromLocalFile(gone)});
    QFile::remove(gone);
    QStringList revealed, opened;
    QList<QList<QUrl>> copied;
    // Recorders take the place of the three outward actions, so the test opens nothing on the
    // desktop and leaves the real clipboard alone.
    store->revealPaths = [&](const QStringList &p) { revealed += p; };
    store->openPath = [&](const QString &p) { opened += p; };
    store->writeClipboard = [&](const QList<QUrl> &u) { copied.append(u); };
    // gone was given last and so sits at index 0, with kept behind it.
    const ShelfItem goneItem = store->items().at(0);
    const ShelfItem keptItem = store->items().at(1);
    store->reveal(goneItem);
    store->open(goneItem);
    store->copyToClipboard({goneItem});
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(copied.isEmpty()) << "the clipboard keeps what it had";
    store->reveal(keptItem);
    store->open(keptItem);
    // Copies the whole shelf, with the missing file among it. One clipboard write with the single
    // remaining file is expected, not a refusal of the whole call.
    store->copyToClipboard(store->items());
    EXPECT_EQ(revealed, QStringList {kept});
    EXPECT_EQ(opened, QStringList {kept});
    EXPECT_EQ(copied, QList<QList<QUrl>> {{QUrl::fromLocalFile(kept)}});
}

// A run that keeps nothing: the file on disk is neither read nor written, and every save lands
// in memory.
TEST_F(ShelfStoreTest, MemoryFileLeavesTheFileOnDiskAlone)
{
    const QString sample = makeFile(folder, QStringLiteral("sample.png"));
    testenv::writeFile(shelfFile(), "[]");
    // The test keeps its own share of the memory file, so it can look at the saved bytes after the
    // store has written them.
    auto memory = std::make_shared<MemoryStoreFile>(shelfFile());
    auto store = makeStore(memory);
    EXPECT_TRUE(store->items().isEmpty());
    shelftest::LogCapture log;
    // absent was never created: the log names it among the demo files, but it gets no tile.
    DemoShelf::shelve(*store, {QUrl::fromLocalFile(sample), url("absent")});
    EXPECT_EQ(names(*store), QStringList {"sample.png"});
    EXPECT_TRUE(log.lines().contains(QStringLiteral("shelf: demo files: sample.png, absent")))
        << log.lines().join('\n').toStdString();
    store->add({QUrl::fromLocalFile(makeFile(folder, QStringLiteral("more")))});
    // more was added after sample.png and stands in front of it, so last() is sample.png and more
    // is what remains.
    store->remove(store->items().last());
    store->flush();
    EXPECT_EQ(names(*store), QStringList {"more"});
    ASSERT_TRUE(memory->bytes());
    const QJsonArray kept = QJsonDocument::fromJson(*memory->bytes()).array();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("more"));
    store->clear();
    store->flush();
    EXPECT_EQ(testenv::readFile(shelfFile()), "[]");
    // Hidden files are listed too, so a leftover whose name begins with a dot would also make this
    // fail, as would a copy set aside.
    EXPECT_EQ(QDir(dataDir).entryList(QDir::Files | QDir::Hidden), QStringList {"shelf.json"});
}

TEST_F(ShelfStoreTest, AConversionPutsTheNewFileFirstShowsItsSizeAndFlashes)
{
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString source = folder + QStringLiteral("/shot.png");
    ASSERT_TRUE(img.save(source));
    auto store = makeStore();
    store->add({QUrl::fromLocalFile(source)});
    // Conversions wait until the test lets them run.
    QList<std::function<void()>> pending;
    // Collecting the jobs instead of running them holds the store in its busy state, so that state
    // can be examined and a second tap on the same item tried.
    store->runInBackground = [&](std::function<void()> job) { pending.append(std::move(job)); };
    const ShelfItem item = store->items().first();
    store->setConverting(item);
    shelftest::LogCapture log;

    store->convert(item, ImageConversion::jpg);
    store->convert(item, ImageConversion::jpg); // a second tap while busy
    EXPECT_EQ(pending.size(), 1);
    EXPECT_FALSE(store->converting()) << "the strip closes as the conversion starts";
    EXPECT_TRUE(store->busy().contains(item.id));

    // Runs the job on this thread. The wait below processes events until the store has taken in
    // the result and dropped the item from its busy set.
    pending.takeFirst()();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->busy().isEmpty(); }));
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items().first().name, QStringLiteral("shot.jpg"));
    const qint64 size = QFileInfo(folder + QStringLiteral("/shot.jpg")).size();
    // A missing file would report size 0, so this keeps the message from being compared with a
    // size that means nothing.
    ASSERT_GT(size, 0);
    EXPECT_EQ(store->convertMessage(), QStringLiteral("Saved shot.jpg, ") + formatByteCount(size));
    EXPECT_EQ(center.current(), (std::optional<LiveActivity>(Activity::Download {QStringLiteral("shot.jpg"), 1.0})));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("shelf: converted shot.png with jpg to ") + folder + "/shot.jpg"))
        << log.lines().join('\n').toStdString();
    // Both periods run on the manual clock from the end of the conversion: at 3100 ms the flash is
    // over and the message still stands, and at 3100 + 1000 = 4100 ms the message is gone as well.
    clock.advance(3100);
    EXPECT_FALSE(center.current()) << "the flash lasts 3 s";
    EXPECT_TRUE(store->convertMessage());
    clock.advance(1000);
    EXPECT_FALSE(store->convertMessage()) << "the message lasts 4 s";
}

TEST_F(ShelfStoreTest, APhonePhotoIsAPictureOnlyThroughTheDecoderTheStoreIsHanded)
{
    const QString source = folder + QStringLiteral("/photo.heic");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SHELF_FIXTURES_DIR "/turned.heic"), source));
    const LibheifDecoder libheif;
    // The casts give both list entries one type, which the loop needs to deduce it.
    for (const HeifDecoder *heif :
        {static_cast<const HeifDecoder *>(&libheif), static_cast<const HeifDecoder *>(nullptr)}) {
        SCOPED_TRACE(heif ? "with a decoder" : "without one");
        auto store = makeStore({}, heif);
        // Runs the job inside convert itself, without a background thread.
        store->runInBackground = [](std::function<void()> job) { job(); };
        EXPECT_EQ(store->isImage(source), heif != nullptr);
        EXPECT_EQ(store->conversions(source).isEmpty(), heif == nullptr);
        store->add({QUrl::fromLocalFile(source)});
        store->convert(store->items().first(), ImageConversion::jpg);
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->busy().isEmpty(); }));
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/photo.jpg")), heif != nullptr);
        // Clears away the output made with the decoder, so the round without one does not find it.
        QFile::remove(folder + QStringLiteral("/photo.jpg"));
    }
}

TEST_F(ShelfStoreTest, AFailedConversionShowsWhyAndLogsIt)
{
    // The name ends like a picture's while the content is not one, so the failure shows up when
    // the file is read for conversion.
    const QString source = makeFile(folder, QStringLiteral("fake.jpg"), "not a picture");
    auto store = makeStore();
    store->runInBackground = [](std::function<void()> job) { job(); };
    shelftest::LogCapture log;
    store->add({QUrl::fromLocalFile(source)});
    ASSERT_EQ(store->items().size(), 1);
    store->convert(store->items().first(), ImageConversion::jpg);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->convertMessage().has_value(); }));
    // The user gets a sentence, the log gets the file name and a short reason.
    EXPECT_EQ(store->convertMessage(), QStringLiteral("That file couldn't be read as an image."));
    EXPECT_TRUE(log.lines().contains("shelf: convert failed for fake.jpg: unreadable"))
        << log.lines().join('\n').toStdString();
    EXPECT_FALSE(center.current());
    // A file that is gone converts nothing and says nothing.
    clock.advance(4000);
    QFile::remove(source);
    store->convert(store->items().first(), ImageConversion::png);
    EXPECT_TRUE(store->busy().isEmpty());
    EXPECT_FALSE(store->convertMessage());
}

} // namespace
