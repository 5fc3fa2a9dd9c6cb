/*
 * Checks the text rules of a note and the life of the note list: editing, selecting, pruning,
 * loading, importing an older text file and saving. The store gets its bytes through a
 * `StoreFile`, on disk or in memory, and its time from a manual clock, so a test decides when the
 * save pause ends. The usual order is to change the store, advance the clock if the save is a
 * delayed one, call `flush`, and only then read the file or count `saved` signals. Several tests
 * put files in place before opening the store, since loading and importing happen as it is built.
 */
#include "platform/files/disk_store_file.h"
#include "platform/files/memory_store_file.h"
#include "platform/files/quit_saves.h"
#include "today/notes_store.h"

#include "platform/clock/manual_clock.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The directory comes from a build definition and is joined to the literal at compile time. The
// trailing slash lets tests append a bare file name.
const QString kFixtures = QStringLiteral(TODAY_FIXTURES_DIR "/notes_fixtures/");
const QDateTime kStart(QDate(2026, 3, 2), QTime(10, 0));

Note withBody(const QString &body)
{
    return Note {QUuid::createUuid(), body, kStart, kStart};
}

TEST(NoteText, TitleAndPreview)
{
    const QString fortyEight(48, QLatin1Char('x'));
    const QString fortyNine(49, QLatin1Char('x'));
    // A heart followed by a variation selector. It shows that limits count what a reader sees as
    // characters: 48 hearts are 96 code points and still fit in a title.
    const QString heart = QStringLiteral("❤️"); // two code points, one character
    // A title is the first line that is not blank, trimmed, and at most 48 characters long. 48
    // stay whole; 49 become the first 47 plus "…", which is 48 again. The preview is the next line
    // with text, so "One\n\nThree" previews "Three", and it is not cut at 48, as the last row
    // shows. Carriage returns, vertical tabs and the Unicode line and paragraph separators end a
    // line too.
    struct Case
    {
        QString body, title, preview;
    } cases[] = {
        {"", "New note", ""},
        {"  \n\t \n", "New note", ""},
        {"\n   \n  Groceries  \nmilk", "Groceries", "milk"},
        {"Only line", "Only line", ""},
        {"One\n\nThree", "One", "Three"},
        {"One\r\nTwo", "One", "Two"},
        {QStringLiteral("One\u2028Two\u2029Three"), "One", "Two"},
        {QStringLiteral("One\u0085\vTwo"), "One", "Two"},
        {fortyEight, fortyEight, ""},
        {fortyNine, QString(47, QLatin1Char('x')) + QStringLiteral("…"), ""},
        {heart.repeated(48), heart.repeated(48), ""},
        {heart.repeated(49), heart.repeated(47) + QStringLiteral("…"), ""},
        {"Title\n" + fortyNine, "Title", fortyNine},
    };
    for (const Case &c : cases) {
        const Note note = withBody(c.body);
        EXPECT_EQ(note.title(), c.title) << qPrintable(c.body);
        EXPECT_EQ(note.preview(), c.preview) << qPrintable(c.body);
    }
    EXPECT_TRUE(withBody(QStringLiteral(" \n\u2028\t")).isBlank());
    EXPECT_FALSE(withBody(QStringLiteral(" .")).isBlank());
}

TEST(NoteText, WordsAndCharacters)
{
    // White space counts as characters but separates words: "hello  world\n" is 5 + 2 + 5 + 1 = 13
    // characters and 2 words. "\r\n" counts once, so "a\r\nb" has 3. In the last row the heart is
    // one character, which gives 6 in all.
    struct Case
    {
        QString text;
        int words, characters;
    } cases[] = {
        {"", 0, 0},
        {"hello  world\n", 2, 13},
        {"x", 1, 1},
        {"  \n \t", 0, 5},
        {"a\r\nb", 2, 3},
        {QStringLiteral("é❤️ b\u2028c"), 3, 6},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NoteText::wordCount(c.text), c.words) << qPrintable(c.text);
        EXPECT_EQ(NoteText::characterCount(c.text), c.characters) << qPrintable(c.text);
    }
}

// Each test gets a new fixture with its own directory, so files from one test cannot be loaded by
// the next.
struct NotesStoreTest : ::testing::Test
{
    ManualClock clock {kStart};
    QString dir = testenv::freshDir(QStringLiteral("notes"));
    QString path = dir + QStringLiteral("/notes.json");
    QString legacy = dir + QStringLiteral("/notes.md");

    // Without an argument the store works on the real file at `path`. A test passes its own file
    // when it needs to look at its state or bytes afterwards, or to keep everything in memory.
    std::unique_ptr<NotesStore> open(std::shared_ptr<StoreFile> file = {})
    {
        if (!file)
            file = std::make_shared<DiskStoreFile>(path, NotesStore::kFile);
        return std::make_unique<NotesStore>(std::move(file), quit, NotesStore::Options {clock, legacy});
    }
    QuitSaves quit;
    // Reads the disk anew on each call, so it shows what was written and not what the store holds.
    // Call `flush` first. Bytes that do not parse as a JSON array give an empty array.
    QJsonArray fileArray() const { return QJsonDocument::fromJson(testenv::readFile(path)).array(); }
};

TEST_F(NotesStoreTest, EditsAreSavedOnceAfterThePause)
{
    auto store = open();
    EXPECT_FALSE(store->lastSaved());
    store->setText(QStringLiteral("first")); // no note yet: creates one
    ASSERT_EQ(store->notes().size(), 1);
    EXPECT_EQ(store->text(), QStringLiteral("first"));
    QSignalSpy saves(store.get(), &NotesStore::saved);
    clock.advance(600);
    store->flush();
    EXPECT_EQ(saves.size(), 1);
    EXPECT_EQ(fileArray().size(), 1);

    store->setText(QStringLiteral("first edit"));
    clock.advance(300);
    // The second edit restarts the pause. The edits fall at 0 and 300 ms, so the save is due at
    // 900 ms and not at 600. Advancing 599 ms more reaches 899 with nothing written, and the last
    // millisecond sets it off.
    store->setText(QStringLiteral("first edit again"));
    clock.advance(599);
    EXPECT_EQ(saves.size(), 1);
    clock.advance(1);
    store->flush();
    EXPECT_EQ(saves.size(), 2) << "one write 0.6 s after the second edit";
    EXPECT_EQ(*store->lastSaved(), clock.now());
    EXPECT_EQ(fileArray().at(0).toObject().value("body").toString(), QStringLiteral("first edit again"));

    const QDateTime updated = store->current()->updatedAt;
    clock.advance(5000);
    // Setting the same text again is no edit: the note keeps its time, and so its place in the
    // list, and no save is scheduled.
    store->setText(QStringLiteral("first edit again"));
    EXPECT_EQ(store->current()->updatedAt, updated);
    EXPECT_FALSE(store->hasPendingSave());
}

TEST_F(NotesStoreTest, SelectionBlankNotesAndImmediateSaves)
{
    auto store = open();
    store->setText(QString()); // nothing selected, empty text: nothing happens
    EXPECT_TRUE(store->notes().isEmpty());
    store->ensureSelection();
    ASSERT_EQ(store->notes().size(), 1);
    const QUuid blank = store->notes().first().id;
    EXPECT_EQ(store->selectedId(), blank);
    // An empty `newNote` hands back the blank note already there, so repeated presses do not pile
    // up blanks.
    EXPECT_EQ(store->newNote(QString()).id, blank) << "a blank note is reused";
    EXPECT_EQ(store->notes().size(), 1);

    // This fills the reused blank, so the empty `newNote` below has none left to reuse and makes a
    // third note.
    store->setText(QStringLiteral("A"));
    clock.advance(10);
    const Note b = store->newNote(QStringLiteral("B"));
    const Note blank2 = store->newNote(QString());
    EXPECT_EQ(store->notes().size(), 3);
    EXPECT_EQ(store->notes().first().id, blank2.id);
    // Moves the selection off the blank note. Pruning spares the selected note, so without this
    // nothing would be removed below.
    store->select(b.id);
    store->select(QUuid::createUuid()); // unknown: no change
    EXPECT_EQ(store->selectedId(), b.id);
    EXPECT_EQ(store->nonEmpty().size(), 2);

    QSignalSpy saves(store.get(), &NotesStore::saved);
    store->pruneBlanks();
    EXPECT_TRUE(store->hasPendingSave()) << "pruning saves at once";
    store->flush();
    EXPECT_EQ(saves.size(), 1);
    EXPECT_EQ(store->notes().size(), 2);
    EXPECT_FALSE(store->hasPendingSave());
    store->pruneBlanks();
    store->flush();
    EXPECT_EQ(saves.size(), 1) << "nothing pruned, nothing written";

    // An unknown id changes nothing and must not cause a write, hence the signal count stays at 1.
    store->remove(QUuid::createUuid());
    store->flush();
    EXPECT_EQ(saves.size(), 1);
    store->remove(b.id);
    store->flush();
    EXPECT_EQ(saves.size(), 2);
    // Removing the selected note moves the selection to the note now first. Only when the list is
    // empty is there no selection.
    EXPECT_EQ(store->selectedId(), store->notes().first().id);
    store->remove(store->notes().first().id);
    EXPECT_FALSE(store->selectedId());
    store->flush();
    EXPECT_EQ(fileArray().size(), 0);

    // A blank selected note survives pruning.
    store->ensureSelection();
    store->pruneBlanks();
    EXPECT_EQ(store->notes().size(), 1);
}

TEST_F(NotesStoreTest, LoadSortsNewestFirstAndKeepsTies)
{
    QFile::copy(kFixtures + "unsorted.json", path);
    auto store = open();
    QStringList bodies;
    for (const Note &note : store->notes())
        bodies << note.title();
    // Notes with equal times keep their order from the file, so the sort has to be stable.
    EXPECT_EQ(bodies, (QStringList {"Newest", "Tie first", "Tie second", "Oldest"}));
    EXPECT_EQ(store->selectedId(), store->notes().first().id);
    // Right after loading, the saved time is the file's own modification time, since this run has
    // not saved yet.
    EXPECT_EQ(store->lastSaved(), QFileInfo(path).fileTime(QFileDevice::FileModificationTime));
    EXPECT_EQ(store->notes().at(1).preview(), QStringLiteral("second line"));
    store->saveNow();
    store->flush();
    const QJsonObject written = fileArray().at(0).toObject();
    // `QJsonObject::keys` returns sorted names, so this fixes which keys are written, not their
    // order in the file.
    EXPECT_EQ(written.keys(), (QStringList {"body", "createdAt", "id", "updatedAt"}));
    EXPECT_DOUBLE_EQ(written.value("createdAt").toDouble(), 800000500.5);
    // Ids are written in capitals and without braces, unlike the default form of
    // `QUuid::toString`, which is lower case in braces.
    EXPECT_EQ(
        fileArray().at(2).toObject().value("id").toString(), QStringLiteral("0B6F7E1A-1111-4C55-9F0A-2E7B8D4C1A04"));
}

TEST_F(NotesStoreTest, LegacyFileIsImportedOnce)
{
    testenv::writeFile(legacy, "  Shopping\nmilk\n");
    const QDateTime mtime = QDateTime(QDate(2025, 11, 20), QTime(8, 30));
    {
        // The block closes the file before the store opens, so the import sees the changed time.
        // That time becomes both dates of the imported note.
        QFile file(legacy);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(mtime, QFileDevice::FileModificationTime));
    }
    auto store = open();
    ASSERT_EQ(store->notes().size(), 1);
    EXPECT_EQ(store->notes().first().body, QStringLiteral("  Shopping\nmilk\n")) << "untrimmed";
    EXPECT_EQ(store->notes().first().createdAt, mtime);
    EXPECT_EQ(store->notes().first().updatedAt, mtime);
    EXPECT_EQ(store->selectedId(), store->notes().first().id);
    store->flush();
    EXPECT_EQ(fileArray().size(), 1);
    EXPECT_FALSE(QFile::exists(legacy));
    EXPECT_TRUE(QFile::exists(legacy + ".migrated"));

    // Once notes.json exists, a new older-style file is neither read nor renamed. Otherwise its
    // text would come in again at a later start.
    testenv::writeFile(legacy, "another");
    auto again = open();
    EXPECT_EQ(again->notes().size(), 1) << "notes.json wins; nothing imported";
    EXPECT_TRUE(QFile::exists(legacy));
}

TEST_F(NotesStoreTest, WhiteSpaceLegacyFileWritesAnEmptyList)
{
    testenv::writeFile(legacy, " \n\t\n");
    auto store = open();
    EXPECT_TRUE(store->notes().isEmpty());
    store->flush();
    // There is no text worth a note, yet an empty list is written and the old file renamed, so the
    // import counts as done.
    EXPECT_EQ(testenv::readFile(path), QByteArray("[]"));
    EXPECT_TRUE(QFile::exists(legacy + ".migrated"));
}

TEST_F(NotesStoreTest, LegacyFileThatIsNotUtf8IsLeftAlone)
{
    // The byte e9 opens a multi-byte sequence in UTF-8, and the space after it cannot continue
    // one, so decoding fails. The file then stays under its name and no notes.json is made.
    testenv::writeFile(legacy, QByteArray("caf\xe9 au lait"));
    auto store = open();
    EXPECT_TRUE(store->notes().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(legacy));
}

TEST_F(NotesStoreTest, UndecodableFileIsKeptAsideBeforeTheImportWrites)
{
    const QByteArray original = testenv::readFile(kFixtures + "missing_updated.json");
    testenv::writeFile(path, original);
    testenv::writeFile(legacy, "From the old file");
    auto file = std::make_shared<DiskStoreFile>(path, NotesStore::kFile);
    auto store = open(file);
    // The unreadable content is moved aside before anything else is written. The import's save to
    // the same path therefore cannot destroy it, and the bytes are compared with the original
    // below.
    EXPECT_EQ(file->state(), StoreFile::State::aside);
    const QStringList aside = QDir(dir).entryList({QStringLiteral("notes.json.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(testenv::readFile(dir + "/" + aside.first()), original);
    ASSERT_EQ(store->notes().size(), 1);
    store->flush();
    EXPECT_EQ(fileArray().at(0).toObject().value("body").toString(), QStringLiteral("From the old file"));
}

// A Qt message handler is a plain function pointer and cannot capture, so the collected texts live
// in a global. It is cleared before use.
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

TEST_F(NotesStoreTest, UnreadableFileIsNeverWrittenOver)
{
    // A directory at the file's path makes both reading and writing fail, without depending on
    // file permissions.
    QDir().mkpath(path);
    testenv::writeFile(legacy, "legacy text");
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    auto store = open();
    store->setText(QStringLiteral("typed"));
    clock.advance(600);
    store->flush();
    // Put back before the checks, because a failing ASSERT leaves the test at once and would keep
    // the collecting handler installed.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_FALSE(store->lastSaved()) << "a failed save does not move the saved time";
    ASSERT_FALSE(g_warnings.isEmpty());
    EXPECT_TRUE(g_warnings.last().startsWith(QStringLiteral("Notes save failed: ")));
    EXPECT_TRUE(QFile::exists(legacy)) << "the import could not be saved, so the old file stays";
}

// A run that keeps nothing: the samples come from memory, saves stay there, and neither the file
// nor the older text beside it is touched.
TEST_F(NotesStoreTest, MemoryFileShowsItsNotesAndWritesNothing)
{
    testenv::writeFile(legacy, "an older note");
    auto memory = std::make_shared<MemoryStoreFile>(path, NotesStore::encode(NotesStore::sampleNotes(kStart)), kStart);
    auto store = open(memory);
    ASSERT_EQ(store->notes().size(), 3);
    EXPECT_EQ(store->notes().first().title(), QStringLiteral("PR review queue"));
    EXPECT_EQ(store->notes().first().preview(), QStringLiteral("GitHub · PR #482 · notch overlay"));
    EXPECT_EQ(store->selectedId(), store->notes().first().id);
    EXPECT_EQ(store->lastSaved(), kStart);
    store->setText(QStringLiteral("changed"));
    clock.advance(1000);
    store->flush();
    // The clock moves 1000 ms in one step, but the save runs at its due moment, 600 ms after the
    // edit, and records that time.
    EXPECT_EQ(store->lastSaved(), kStart.addMSecs(600)) << "the deferred save request moves the saved time";
    store->remove(store->notes().last().id);
    store->flush();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(legacy));
    ASSERT_TRUE(memory->bytes());
    // Decoding the bytes held in memory shows that saves did reach the file object, although
    // nothing appeared on disk.
    const auto kept = NotesStore::decode(*memory->bytes());
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 2);
    EXPECT_EQ(kept->first().body, QStringLiteral("changed"));
}

} // namespace
