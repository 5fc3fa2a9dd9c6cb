/*
 * Checks the notes page: its texts for counts, saved time and row dates, and how the page and the
 * store follow each other. Typing goes from the editor into the store, and changes made directly
 * on the store come back into the editor and the rows. The page also puts its subtitle and its
 * new-note button into the shared `NotchState`. Time comes from a manual clock, so the save pause,
 * the delete confirmation and the ageing label run without waiting. Most page tests prepare the
 * store first, then call `show`, which builds the view.
 */
#include "components/text_line.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/memory_store_file.h"
#include "platform/files/quit_saves.h"
#include "today/ui/notes_view.h"

#include "components/buttons.h"
#include "components/popup_look.h"
#include "core/locale_dates.h"
#include "core/notch_state.h"
#include "page_shots.h"
#include "platform/clock/manual_clock.h"
#include "support/popup_shot.h"
#include "support/test_env.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace TodayKit;

const QDateTime kNow(QDate(2026, 3, 2), QTime(15, 0));

TEST(NotesPageText, CountsLine)
{
    struct Case
    {
        QString text, line;
    } cases[] = {
        {"", "0 words · 0 characters"},
        {"hello  world\n", "2 words · 13 characters"},
        {"x", "1 word · 1 characters"},
        {"one", "1 word · 3 characters"},
        {" \n \n", "0 words · 4 characters"},
        {"a\r\nb", "2 words · 3 characters"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NotesView::countsText(c.text), c.line) << qPrintable(c.text);
}

TEST(NotesPageText, SavedText)
{
    // Ages are rounded down to whole units: 5 * 60 + 20 = 320 s reads "5 minutes". A negative age,
    // a save time 30 s ahead of the clock, reads "just now" and not a negative number. The last
    // row is 14 h 1 min before 15:00, which is 00:59 on the same day, so it still counts in hours.
    struct Case
    {
        qint64 ago;
        QString text;
    } cases[] = {
        {-30, "Saved just now"},
        {0, "Saved just now"},
        {59, "Saved just now"},
        {60, "Saved 1 minute ago"},
        {5 * 60 + 20, "Saved 5 minutes ago"},
        {3600, "Saved 1 hour ago"},
        {14 * 3600 + 60, "Saved 14 hours ago"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NotesView::savedText(kNow.addSecs(-c.ago), kNow), c.text) << c.ago;
    // 25 hours back is 14:00 on the day before, where the text changes from hours to a day.
    EXPECT_EQ(NotesView::savedText(kNow.addDays(-1).addSecs(-3600), kNow), QStringLiteral("Saved yesterday"));
}

TEST(NotesPageText, RowWhen)
{
    LocaleDates::setLocaleForTesting(QStringLiteral("en_GB"));
    // Today shows the time, the day before "Yesterday", and older dates the day and month. The
    // calendar day decides, not the number of hours: 23:50 the evening before is only 15 h 10 min
    // ago and already reads "Yesterday".
    EXPECT_EQ(NoteRow::when(QDateTime(QDate(2026, 3, 2), QTime(9, 41)), kNow), QStringLiteral("09:41"));
    EXPECT_EQ(NoteRow::when(QDateTime(QDate(2026, 3, 1), QTime(23, 50)), kNow), QStringLiteral("Yesterday"));
    EXPECT_EQ(NoteRow::when(QDateTime(QDate(2026, 2, 28), QTime(12, 0)), kNow), QStringLiteral("28 Feb"));
    LocaleDates::setLocaleForTesting(QStringLiteral("en_US"));
    EXPECT_EQ(NoteRow::when(QDateTime(QDate(2025, 12, 5), QTime(12, 0)), kNow), QStringLiteral("Dec 5"));
    // The U.S. format puts a narrow no-break space, U+202F, before AM. An ordinary space in the
    // expected text would not compare equal.
    EXPECT_EQ(NoteRow::when(QDateTime(QDate(2026, 3, 2), QTime(0, 5)), kNow), QStringLiteral("12:05\u202fAM"));
    LocaleDates::setLocaleForTesting(QString());
}

struct NotesPageTest : ::testing::Test
{
    ManualClock clock {kNow};
    QString dir = testenv::freshDir(QStringLiteral("notes-page"));
    QuitSaves quit;
    NotesStore store {
        std::make_shared<DiskStoreFile>(dir + "/notes.json", NotesStore::kFile), quit, {clock, dir + "/notes.md"}};
    NotchState state;
    // Declared last so that it is destroyed first, while the store, state and clock it was built
    // with still exist. Keep it below them.
    std::unique_ptr<NotesView> view;

    // Not part of the fixture's construction, so a test can add notes before the page opens.
    // Opening on an empty store creates a blank note, which would change the counts in those
    // tests.
    void show()
    {
        view = std::make_unique<NotesView>(store, state, clock);
        view->resize(860, 260);
        QCursor::setPos(5000, 5000); // no hover in the pictures
        view->show();
        // Lets pending layout and show events run, so rows and sizes are final before a test looks
        // at them.
        QApplication::processEvents();
    }
};

TEST_F(NotesPageTest, OpeningWithNoNotesMakesOneBlankNote)
{
    show();
    ASSERT_EQ(store.notes().size(), 1);
    EXPECT_EQ(store.selectedId(), store.notes().first().id);
    EXPECT_TRUE(view->placeholderVisible());
    ASSERT_EQ(view->rows().size(), 1);
    EXPECT_EQ(view->rows().first()->titleLine()->text(), QStringLiteral("New note"));
    // The subtitle counts notes with text only, so it says 0 although the list shows one blank
    // row.
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("0 notes · saves as you type"));
    EXPECT_EQ(state.headerActions(), view->newNoteButton());
    EXPECT_EQ(view->countsLine(), QStringLiteral("0 words · 0 characters"));
    EXPECT_TRUE(view->savedLine().isEmpty()) << "never saved yet";

    view->newNoteButton()->trigger();
    view->newNoteButton()->trigger();
    EXPECT_EQ(store.notes().size(), 1) << "the blank note is reused";
}

TEST_F(NotesPageTest, TheEditorsMenuAndTheTrashTooltipAreDarkAndReadable)
{
    PopupLook::install(); // as the app does at start
    show();
    view->editor()->setPlainText(QStringLiteral("Some words")); // so "Select All" is on offer
    // The caller owns the menu that `createStandardContextMenu` returns, hence the `unique_ptr`.
    // It is deleted at the end of the test, before the editor that becomes its parent.
    const std::unique_ptr<QMenu> menu(view->editor()->createStandardContextMenu());
    // `setParent` with a parent alone would clear the window flags and turn the popup into an
    // embedded child widget, so the flags are passed along. With the editor as parent the menu
    // also takes on its inherited styling, which is what the picture has to show.
    menu->setParent(view->editor(), menu->windowFlags()); // where a right click puts it
    const popupshot::Legibility m = popupshot::legibility(popupshot::grabMenu(*menu));
    menu->close();
    EXPECT_TRUE(m.opaque);
    // Lightness runs from 0 to 255, so a value below 80 means a dark background. The ratio check
    // after it makes sure the text stands out from that background.
    EXPECT_LT(m.fill.lightness(), 80);
    EXPECT_GE(m.ratio, 7.0) << qPrintable(m.ink.name()) << " on " << qPrintable(m.fill.name());

    TodayKit::SymbolButton *trash = view->rows().first()->trashButton();
    const QImage tip = popupshot::grabToolTip(*trash, trash->toolTip());
    // Stops here if no tooltip could be pictured, since the measurements below need an image.
    ASSERT_FALSE(tip.isNull());
    const popupshot::Legibility t = popupshot::legibility(tip);
    EXPECT_TRUE(t.opaque);
    EXPECT_GE(t.ratio, 7.0) << qPrintable(t.ink.name()) << " on " << qPrintable(t.fill.name());
}

TEST_F(NotesPageTest, ABlankNoteRowShowsItsTitleWholeAtFirstOpen)
{
    // Built inside the panel's content before either is shown, as the open panel builds it.
    QWidget host;
    // The layout and the page are children of `host`, which deletes them when it goes out of
    // scope; they need no delete of their own.
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new NotesView(store, state, clock, &host);
    layout->addWidget(page);
    host.resize(860, 260);
    QCursor::setPos(5000, 5000);
    host.show();
    QApplication::processEvents();

    ASSERT_EQ(page->rows().size(), 1);
    NoteRow *row = page->rows().first();
    TextLine *title = row->titleLine();
    EXPECT_EQ(title->text(), QStringLiteral("New note"));
    // Measured with the line's own font, so the check holds whichever font the machine provides. A
    // title laid out before the row had its final width would come out narrower than this.
    const double needed = QFontMetricsF(title->textFont()).horizontalAdvance(title->text());
    EXPECT_GE(title->width(), needed) << "\"New note\" whole, not cut";
    EXPECT_EQ(title->mapTo(row, QPoint()).x(), 10) << "at the row's leading edge";
    EXPECT_GT(row->width(), 200);
    savePageShot(page, QStringLiteral("notes-first-open"));
}

TEST_F(NotesPageTest, TypingIsSavedAfterThePauseAndTheLabelAges)
{
    show();
    QTest::keyClicks(view->editor(), QStringLiteral("Groceries"));
    QTest::keyClick(view->editor(), Qt::Key_Return);
    QTest::keyClicks(view->editor(), QStringLiteral("milk eggs"));
    // Keys that come together land as one edit when the event loop comes round.
    QApplication::processEvents();
    // Return arrives as a single "\n", so the text has 9 + 1 + 9 = 19 characters and three words,
    // as the counts line below says.
    EXPECT_EQ(store.text(), QStringLiteral("Groceries\nmilk eggs"));
    EXPECT_FALSE(view->placeholderVisible());
    EXPECT_EQ(view->countsLine(), QStringLiteral("3 words · 19 characters"));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("1 note · saves as you type"));
    EXPECT_EQ(view->rows().first()->titleLine()->text(), QStringLiteral("Groceries"));
    // The edit is in the store already but not on disk, because the 600 ms pause has not passed on
    // the manual clock.
    EXPECT_FALSE(QFile::exists(dir + "/notes.json"));
    clock.advance(600);
    store.flush();
    EXPECT_TRUE(QFile::exists(dir + "/notes.json"));
    EXPECT_EQ(view->savedLine(), QStringLiteral("Saved just now"));
    clock.advanceSeconds(60);
    // The save is 60 s old now, but the label is worked out anew on a 30 s tick and not whenever
    // the clock moves. So it may lag behind by up to one tick.
    EXPECT_EQ(view->savedLine(), QStringLiteral("Saved just now")) << "the 30 s tick has not come round yet";
    clock.advanceSeconds(30);
    // At 90 s the age rounds down to one minute, so the text is the same wherever within these 30
    // s the tick fell.
    EXPECT_EQ(view->savedLine(), QStringLiteral("Saved 1 minute ago"));
    savePageShot(view.get(), QStringLiteral("notes-typed"));
}

TEST_F(NotesPageTest, WhiteSpaceHidesThePlaceholderButCountsNoWords)
{
    show();
    view->editor()->setPlainText(QStringLiteral("  \n "));
    // The placeholder goes by whether the editor is empty, not by whether the note is blank.
    // Otherwise it would be drawn over a cursor that has already moved.
    EXPECT_FALSE(view->placeholderVisible());
    EXPECT_EQ(view->countsLine(), QStringLiteral("0 words · 4 characters"));
}

TEST_F(NotesPageTest, DeleteNeedsASecondPressWithinThreeSeconds)
{
    store.newNote(QStringLiteral("older"));
    // Gives the second note a later time, so the list order is settled and "older" is the one left
    // after the delete.
    clock.advance(1000);
    store.newNote(QStringLiteral("newer"));
    show();
    ::ChipButton *button = view->deleteButton();
    button->trigger();
    EXPECT_EQ(button->label().text, QStringLiteral("Delete this note?"));
    EXPECT_TRUE(button->isSelected());
    // After exactly 3000 ms the button falls back to "Delete" and nothing is removed. The next
    // press counts as a first one again.
    clock.advance(3000);
    EXPECT_EQ(button->label().text, QStringLiteral("Delete"));
    EXPECT_EQ(store.notes().size(), 2);

    button->trigger();
    // The second press comes 2 s after the first, inside the limit, so this one deletes.
    clock.advance(2000);
    button->trigger();
    ASSERT_EQ(store.notes().size(), 1);
    EXPECT_EQ(store.text(), QStringLiteral("older")) << "the note now first is selected";
    EXPECT_EQ(view->editor()->toPlainText(), QStringLiteral("older"));
    EXPECT_FALSE(view->isConfirmingDelete());

    // A first press does not carry over to another note.
    store.newNote(QStringLiteral("third"));
    button->trigger();
    // Selecting another note cancels the confirmation. The press below is then a first press
    // again, and both notes remain; without the reset it would delete a note the user never
    // confirmed.
    store.select(store.notes().last().id);
    EXPECT_FALSE(view->isConfirmingDelete());
    button->trigger();
    EXPECT_EQ(store.notes().size(), 2);

    store.remove(store.notes().first().id);
    // `first()` is looked up again after the list has shrunk, so the two calls remove two
    // different notes.
    store.remove(store.notes().first().id);
    EXPECT_TRUE(view->deleteButton()->isHidden()) << "no selection, no delete button";
}

TEST_F(NotesPageTest, RowsSelectAndDeleteAtOnce)
{
    const Note a = store.newNote(QStringLiteral("Alpha\n\nsecond line"));
    clock.advance(1000);
    store.newNote(QStringLiteral("Beta"));
    show();
    ASSERT_EQ(view->rows().size(), 2);
    // Beta was made a second later and is listed first, so Alpha is at index 1.
    NoteRow *alpha = view->rows().at(1);
    EXPECT_EQ(alpha->titleLine()->text(), QStringLiteral("Alpha"));
    QTest::mouseClick(alpha, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(store.selectedId(), a.id);
    EXPECT_EQ(view->editor()->toPlainText(), a.body);
    // A change made on the store, not typed, has to reach the open editor. Otherwise the page
    // would go on showing the old text.
    store.setText(QStringLiteral("Alpha, edited elsewhere"));
    EXPECT_EQ(view->editor()->toPlainText(), QStringLiteral("Alpha, edited elsewhere"));
    EXPECT_EQ(view->rows().at(0)->trashButton()->toolTip(), QStringLiteral("Delete note"));
    // The clock has not moved since Beta was made, so the edit gives Alpha no later time and row 0
    // is still Beta. Unlike the page's delete button, the row's button removes the note at the
    // first press.
    view->rows().at(0)->trashButton()->trigger();
    EXPECT_EQ(store.notes().size(), 1);
    EXPECT_EQ(store.selectedId(), a.id) << "deleting another note keeps the selection";
}

TEST_F(NotesPageTest, LeavingPrunesBlanksAndSavesAtOnce)
{
    store.newNote(QStringLiteral("kept"));
    show();
    view->newNoteButton()->trigger(); // a blank note, selected
    // Becomes the selected note, which leaves the blank one unselected and open to pruning when
    // the page is hidden.
    store.newNote(QStringLiteral("typed"));
    ASSERT_EQ(store.notes().size(), 3);
    view->hide();
    EXPECT_EQ(store.notes().size(), 2) << "the blank note was not selected any more";
    // The clock is not advanced between hiding and `flush`, so the save below cannot depend on the
    // typing pause running out.
    EXPECT_TRUE(store.hasPendingSave()) << "saved at once";
    store.flush();
    const QJsonArray saved = QJsonDocument::fromJson(testenv::readFile(dir + "/notes.json")).array();
    EXPECT_EQ(saved.size(), 2);
    EXPECT_FALSE(store.hasPendingSave());
}

TEST(NotesPageDemo, SampleNotes)
{
    ManualClock clock {kNow};
    QuitSaves quit;
    // The samples are encoded and handed over as file content, so they pass through the same
    // loading as a real file. With a memory file, opening the page writes no notes to disk.
    NotesStore store(
        std::make_shared<MemoryStoreFile>(QString(), NotesStore::encode(NotesStore::sampleNotes(kNow)), kNow), quit,
        {clock});
    NotchState state;
    NotesView view(store, state, clock);
    view.resize(860, 260);
    QCursor::setPos(5000, 5000);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("3 notes · saves as you type"));
    savePageShot(&view, QStringLiteral("notes-demo"));
}

} // namespace
