/*
 * Checks the shelf's page as a user meets it, through the real widgets on a real ShelfStore. The
 * fixture owns both; show() builds a ShelfView over the store, and tests then reach its tiles,
 * convert strip and notice lines. Changes flow from the store to the view, while buttons, menus
 * and drops act on the store, so tests press on one side and read the other. Pointer, tooltip and
 * drag input is made by sending Qt events straight to a widget. Where the look matters, widgets
 * are rendered into images and their pixels measured.
 */
#include "components/animation.h"
#include "components/buttons.h"
#include "components/icons.h"
#include "components/popup_look.h"
#include "components/prompts.h"
#include "core/live_activity.h"
#include "core/notch_state.h"
#include "platform/clock/manual_clock.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "shelf/shelf_store.h"
#include "shelf/ui/convert_strip.h"
#include "shelf/ui/file_icon.h"
#include "shelf/ui/shelf_cell.h"
#include "shelf/ui/shelf_view.h"
#include "shelf_fixture.h"
#include "support/popup_shot.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <memory>

using shelftest::makeFile;

namespace {

// The order of the members matters on destruction, which runs backwards: view goes first, then the
// store it shows, and after that the state, quit, center and clock that these two were built with.
class ShelfViewTest : public ::testing::Test
{
protected:
    ShelfViewTest()
        : folder(testenv::freshDir(QStringLiteral("files")))
        , center(clock)
    {
        // With animations off, a test can check the outcome right after an action. The switch is
        // global, so the destructor turns them on again for other tests.
        Anim::setDisabled(true);
        store = std::make_unique<ShelfStore>(
            std::make_shared<DiskStoreFile>(
                testenv::freshDir(QStringLiteral("data")) + QStringLiteral("/shelf.json"), ShelfStore::kFile),
            quit, ShelfStore::Options {clock, center});
    }
    ~ShelfViewTest() override { Anim::setDisabled(false); }

    // Has to run before cell() or anything else that reads view. Processing events lets the layout
    // settle at the fixed size, so positions can be compared.
    ShelfView &show()
    {
        view = std::make_unique<ShelfView>(*store, state);
        view->resize(860, 260);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }
    // Writes a plain gray picture. QImage picks the format from the ending of the name, so the
    // name needs one that Qt can write.
    QString image(const QString &name, int w = 200, int h = 100)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::gray);
        const QString path = folder + '/' + name;
        img.save(path);
        return path;
    }
    void add(const QString &path) { store->add({QUrl::fromLocalFile(path)}); }
    // Tiles follow the order of the shelf, so index 0 is the file added last. The index must
    // exist, since at() does not allow one out of range.
    ShelfCell *cell(int i) { return view->cells().at(i); }
    // Takes the menu: one built without a parent belongs to no one else.
    static QStringList menuTexts(QMenu *built)
    {
        const std::unique_ptr<QMenu> menu(built);
        QStringList out;
        // Turns order, text and enabled state into one list of strings: a separator becomes "---",
        // and a disabled Copy becomes "Copy (off)".
        for (QAction *a : menu->actions())
            out.append(a->isSeparator() ? QStringLiteral("---")
                                        : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
        return out;
    }
    static QImage render(QWidget *w)
    {
        QImage img(w->size(), QImage::Format_ARGB32);
        img.fill(Qt::black);
        w->render(&img, {}, {}, QWidget::DrawChildren); // on the panel's black, no window ground
        return img;
    }

    QString folder;
    ManualClock clock;
    LiveActivityCenter center;
    QuitSaves quit;
    NotchState state;
    std::unique_ptr<ShelfStore> store;
    std::unique_ptr<ShelfView> view;
};

TEST_F(ShelfViewTest, TheHeaderAndEmptyStateFollowTheShelf)
{
    ShelfView &v = show();
    EXPECT_TRUE(v.emptyState()->isVisible());
    EXPECT_EQ(v.emptyState()->text(), QStringLiteral("Drag files onto the notch"));
    EXPECT_EQ(v.emptyState()->subtitle(), QStringLiteral("They wait here until you drag them out or copy them."));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Drop files on the notch"));
    // isVisibleTo asks whether the button would show along with its parent, so the answer does not
    // depend on the header actions being on screen themselves.
    EXPECT_FALSE(v.headerActions()->clearButton()->isVisibleTo(v.headerActions()));

    add(makeFile(folder, QStringLiteral("a.txt")));
    // The subtitle is read straight after the add, with no events processed in between. It has a
    // singular form for one item and a plural for two.
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("1 item \u00B7 drag out or copy"));
    EXPECT_TRUE(v.headerActions()->clearButton()->isVisibleTo(v.headerActions()));
    EXPECT_FALSE(v.emptyState()->isVisible());
    add(makeFile(folder, QStringLiteral("b.txt")));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("2 items \u00B7 drag out or copy"));

    // Clearing goes from the button to the store and back to the view: the items vanish, the empty
    // state returns and the button hides itself again.
    v.headerActions()->clearButton()->trigger();
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_TRUE(v.emptyState()->isVisible());
    EXPECT_FALSE(v.headerActions()->clearButton()->isVisibleTo(v.headerActions()));
}

TEST_F(ShelfViewTest, NineItemsFillARowOfEightAndStartTheNextOnTheLeft)
{
    QList<QUrl> urls;
    // Nine files are one more than a row holds, so the last tile must wrap.
    for (int i = 0; i < 9; ++i)
        urls.append(QUrl::fromLocalFile(makeFile(folder, QStringLiteral("f%1").arg(i))));
    store->add(urls);
    show();
    QCoreApplication::processEvents();
    ASSERT_EQ(view->cells().size(), 9);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(cell(i)->y(), cell(0)->y());
        EXPECT_GT(cell(i)->x(), cell(i - 1)->x());
        EXPECT_NEAR(cell(i)->width(), cell(0)->width(), 1) << "equal columns, give or take rounding";
    }
    // The ninth tile lines up with the first column, one tile height and a gap of 10 pixels
    // further down. It is neither centered nor stretched across the row.
    EXPECT_EQ(cell(8)->x(), cell(0)->x());
    EXPECT_EQ(cell(8)->y(), cell(0)->y() + ShelfCell::kHeight + 10);
    EXPECT_EQ(cell(0)->height(), ShelfCell::kHeight);
    EXPECT_EQ(view->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(ShelfViewTest, ALongNameShowsTwoLinesCutInTheMiddle)
{
    const QString longName
        = QStringLiteral("Quarterly planning notes for the whole design team with all the appendices.pdf");
    const QStringList lines = ShelfCell::nameLines(longName, ShelfCell::nameFont(), 90);
    ASSERT_EQ(lines.size(), 2);
    const QString joined = lines.join(QString());
    // U+2026 is the ellipsis. With the start and the end of the name both kept, the cut falls
    // between them and the file's ending stays readable.
    EXPECT_TRUE(joined.contains(QChar(0x2026)));
    EXPECT_TRUE(joined.startsWith(QStringLiteral("Quarterly")));
    EXPECT_TRUE(joined.endsWith(QStringLiteral("dices.pdf")));
    const QFontMetricsF fm(ShelfCell::nameFont());
    // Widths are fractions of a pixel, hence the half pixel of tolerance.
    for (const QString &line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), 90.5);
    // A name that fits stays on one line, without an empty second one.
    EXPECT_EQ(ShelfCell::nameLines(QStringLiteral("a.txt"), ShelfCell::nameFont(), 90), QStringList {"a.txt"});
}

// A name over two lines breaks after a dot, dash or underscore, or at a space, when one is near
// the end of the first line; only a name with none near breaks inside a word.
TEST_F(ShelfViewTest, ANameBreaksAtADotDashUnderscoreOrSpaceWhereOneIsNear)
{
    const QFont &font = ShelfCell::nameFont();
    const QFontMetricsF fm(font);
    struct Case
    {
        QString name;
        double width;
        QStringList lines;
    };
    // A dot, dash or underscore stays at the end of the first line, while a space at the break is
    // dropped: "Meeting notes March.txt" gives "Meeting notes" and "March.txt". An empty list of
    // lines means no exact break is expected and the filling of the line is checked instead.
    const Case cases[] = {
        {QStringLiteral("com.halvardon.Velmora.desktop"), 90, {"com.halvardon.", "Velmora.desktop"}},
        {QStringLiteral("quarterly-budget-draft.ods"), 90, {"quarterly-", "budget-draft.ods"}},
        {QStringLiteral("holiday_photos_2026.zip"), 90, {"holiday_photos_", "2026.zip"}},
        {QStringLiteral("Meeting notes March.txt"), 90, {"Meeting notes", "March.txt"}},
        // The only dot is far back: the line is filled instead of leaving it two letters long.
        {QStringLiteral("a.longnamewithoutbreaks"), 90, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QStringList lines = ShelfCell::nameLines(c.name, font, c.width);
        ASSERT_EQ(lines.size(), 2) << lines.join(u'/').toStdString();
        for (const QString &line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), c.width + 0.5) << line.toStdString();
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(lines.join(u'/').toStdString(), c.lines.join(u'/').toStdString());
        } else {
            // Joined again, the pieces must give the whole name, so nothing was cut or lost at the
            // break. The first line has to be wider than 90 * 0.8 = 72 pixels, which a break after
            // "a." would not reach.
            EXPECT_EQ(lines.join(QString()), c.name);
            EXPECT_GT(fm.horizontalAdvance(lines.first()), c.width * 0.8) << lines.first().toStdString();
        }
    }

    // On the shelf: the painted lines are as wide as those two pieces, one over the other.
    add(makeFile(folder, QStringLiteral("com.halvardon.Velmora.desktop")));
    show();
    ShelfCell *shown = cell(0);
    const QStringList lines = shown->nameLines();
    ASSERT_EQ(lines, QStringList({"com.halvardon.", "Velmora.desktop"}));
    const QImage image = render(shown);
    // Below the icon, each run of rows with light ink is one painted line: its ink is as wide as
    // the piece it shows.
    struct Ink
    {
        int left;
        int right;
    };
    // One entry for each painted line, widened row by row to the outermost light pixels found in
    // it.
    QList<Ink> painted;
    bool inRun = false;
    // Starts just below the icon, which begins 10 pixels from the top of the tile, so that its own
    // light pixels are not taken for text.
    for (int y = 10 + ShelfCell::kIconSide + 1; y < image.height(); ++y) {
        // Starts out inverted, so the first light pixel sets both ends. A row without any keeps
        // right at -1, and that is how an empty row is told apart below.
        Ink row {image.width(), -1};
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() > 128) {
                row.left = std::min(row.left, x);
                row.right = std::max(row.right, x);
            }
        if (row.right < 0) {
            inRun = false;
            continue;
        }
        // The first row with ink after an empty one begins a new line. Rows directly below it
        // widen that entry instead of adding another.
        if (!inRun)
            painted.append(row);
        inRun = true;
        painted.last().left = std::min(painted.last().left, row.left);
        painted.last().right = std::max(painted.last().right, row.right);
    }
    ASSERT_EQ(painted.size(), 2);
    // Both ends count as ink, hence the + 1. The advance width includes the space around the
    // letters, so the two agree within 3 pixels and not exactly.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(painted[i].right - painted[i].left + 1, fm.horizontalAdvance(lines[i]), 3) << i;
}

TEST_F(ShelfViewTest, AMissingFileIsDimmedBadgedAndOffersOnlyRemove)
{
    const QString gone = image(QStringLiteral("gone.png"));
    const QString here = image(QStringLiteral("here.png"));
    add(here);
    add(gone);
    // Removed after it was added but before the view exists, so the tile is built for a file that
    // is already missing.
    QFile::remove(gone);
    show();
    ShelfCell *missing = cell(0);
    ShelfCell *present = cell(1);
    EXPECT_TRUE(missing->isMissing());
    EXPECT_EQ(missing->toolTipText(), QStringLiteral("gone.png (file not found)"));
    EXPECT_EQ(present->toolTipText(), here);
    EXPECT_EQ(menuTexts(missing->buildContextMenu()),
        (QStringList {"Open (off)", "Show in Folder (off)", "Copy (off)", "---", "Remove"}));
    // Without a file there is nothing to drag, and the result is null. For the present file the
    // test takes ownership of the data it is handed.
    EXPECT_EQ(missing->dragData(), nullptr);
    std::unique_ptr<QMimeData> data(present->dragData());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), QList<QUrl> {QUrl::fromLocalFile(here)});

    // What the user sees: the red badge over the icon's corner, and a dimmer icon.
    const QImage a = render(missing);
    const QImage b = render(present);
    const QRect iconArea((missing->width() - ShelfCell::kIconSide) / 2, 10, ShelfCell::kIconSide, ShelfCell::kIconSide);
    // Counts clearly red pixels in a 14 by 14 square around the icon's lower right corner,
    // reaching 3 pixels past it because the badge overlaps the edge.
    const auto redPixels = [&](const QImage &img) {
        int n = 0;
        for (int y = iconArea.bottom() - 10; y <= iconArea.bottom() + 3; ++y)
            for (int x = iconArea.right() - 10; x <= iconArea.right() + 3; ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 120 && c.blue() < 120;
            }
        return n;
    };
    EXPECT_GT(redPixels(a), 10);
    EXPECT_EQ(redPixels(b), 0);
    // Adds up lightness over the top 30 rows of the icon and leaves out its rightmost columns,
    // which keeps the badge in the lower corner out of the sum.
    const auto brightness = [&](const QImage &img) {
        qint64 sum = 0;
        for (int y = iconArea.top(); y < iconArea.top() + 30; ++y)
            for (int x = iconArea.left(); x < iconArea.right() - 12; ++x)
                sum += img.pixelColor(x, y).lightness();
        return sum;
    };
    // A missing file shows the generic icon, a present one its own: the dimming is measured
    // against the generic icon at full strength.
    QImage full(missing->size(), QImage::Format_ARGB32);
    full.fill(Qt::black);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&full);
        p.drawPixmap(
            QRectF(iconArea), FileIcon::pixmap(FileIcon::iconNameFor(QString()), ShelfCell::kIconSide, 1.0), QRectF());
    }
    // Makes sure the reference has some light in it. The missing tile then has to stay under 70
    // percent of that sum.
    EXPECT_GT(brightness(full), 0);
    EXPECT_LT(brightness(a), brightness(full) * 0.7);

    // Hovering shows only the remove button, which still works.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(missing, &enter);
    EXPECT_TRUE(missing->removeButton()->isVisibleTo(missing));
    EXPECT_FALSE(missing->convertButton()->isVisibleTo(missing));
    missing->removeButton()->trigger();
    EXPECT_EQ(store->items().size(), 1);
}

// A file type's icon comes from the theme in the background. Until it is in, the tile shows the
// drawn sheet, and the paints meanwhile, one per frame, say nothing on the error output.
TEST_F(ShelfViewTest, AnIconStillLoadingShowsTheSheetAndWarnsNothing)
{
    // Static because the message handler must be a plain function pointer: a lambda that captures
    // cannot become one, but it can use a static local. It outlives the test, so it is cleared at
    // the start.
    static QStringList said;
    said.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
              if (type != QtDebugMsg)
                  said << message;
          });
    const QString name = FileIcon::iconNameFor(makeFile(folder, QStringLiteral("budget.ods")));
    ASSERT_TRUE(Icons::loading(name)) << "nothing delivered yet: no event has been processed";
    QPixmap shown[2];
    for (int paint = 0; paint < 3; ++paint)
        for (const double dpr : {1.0, 2.0}) {
            // The comparison serves as the index: scale 1.0 goes to slot 0 and scale 2.0 to slot
            // 1.
            shown[dpr > 1] = FileIcon::pixmap(name, ShelfCell::kIconSide, dpr);
            (void)FileIcon::shadow(name, ShelfCell::kIconSide, dpr, 6);
        }
    ASSERT_TRUE(testenv::waitUntil([&] { return !Icons::loading(name); }));
    (void)FileIcon::pixmap(name, ShelfCell::kIconSide, 2.0);
    // Put back before the expectations, so that output from here on takes its usual way and is not
    // collected.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char('\n')).toStdString();
    for (const double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        const QImage sheet = shown[dpr > 1].toImage();
        // The pixmap is sized in device pixels: the icon's side at scale 1.0, twice that at 2.0.
        EXPECT_EQ(sheet.size(), QSize(ShelfCell::kIconSide, ShelfCell::kIconSide) * dpr);
        EXPECT_GT(sheet.pixelColor(sheet.rect().center()).lightness(), 200) << "the sheet stands in";
        EXPECT_EQ(sheet.pixelColor(0, 0).alpha(), 0) << "around it, nothing";
    }
}

// A file may be called anything: its tool tip says the name as written, never as markup.
TEST_F(ShelfViewTest, AFilesNameInItsToolTipIsShownAsWritten)
{
    // The name has unclosed tags and a bare ampersand. Taken as markup, the tags would disappear
    // from the tip and change how the rest looks.
    const QString path = image(QStringLiteral("<b>bold & <u>underlined <font color=red>red.png"));
    add(path);
    show();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), cell(0)->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(cell(0), &help);
    QLabel *tip = nullptr;
    // The tip is a widget private to Qt with no public accessor, so it is looked up by class name
    // among the top-level windows. It may take a moment to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = qobject_cast<QLabel *>(w);
        return tip != nullptr;
    }));
    // The text laid out in the tip is the path itself.
    QTextDocument laidOut;
    // Reads the tip's text as HTML, the way a rich text label does, and takes the plain text that
    // results. That equals the path when the markup characters in the name were escaped.
    laidOut.setHtml(tip->text());
    EXPECT_EQ(laidOut.toPlainText(), path);
    // Leaves no tip open for a later test to find.
    QToolTip::hideText();
}

TEST_F(ShelfViewTest, ATilesMenuAndTooltipAreReadableOnThePanel)
{
    // As the app starts: menus and tooltips take the kit's look; the view's own styling must
    // not reach them.
    PopupLook::install();
    add(image(QStringLiteral("photo.png")));
    show();
    ShelfCell *tile = cell(0);
    QMenu *menu = tile->buildContextMenu(tile); // made under the cell, as a right click does
    // The legibility is measured on a picture of the menu, so it reflects the colors really
    // painted and not those a style sheet asks for.
    const popupshot::Legibility m = popupshot::legibility(popupshot::grabMenu(*menu));
    menu->close();
    EXPECT_GE(m.ratio, 7.0) << "menu text " << qPrintable(m.ink.name()) << " on " << qPrintable(m.fill.name());
    EXPECT_TRUE(m.opaque) << "a menu with a fill of its own";
    EXPECT_LT(m.fill.lightness(), 80) << "a dark menu, like the panel";
    // Deleted here while the tile is still alive, which also takes it off its parent's list of
    // children.
    delete menu;

    const QImage tip = popupshot::grabToolTip(*tile, tile->toolTipText());
    ASSERT_FALSE(tip.isNull());
    const popupshot::Legibility t = popupshot::legibility(tip);
    EXPECT_GE(t.ratio, 7.0) << "tooltip text " << qPrintable(t.ink.name()) << " on " << qPrintable(t.fill.name());
    EXPECT_TRUE(t.opaque);
    EXPECT_LT(t.fill.lightness(), 80);
}

TEST_F(ShelfViewTest, AnImageTileOpensTheConvertStripWithItsChoices)
{
    add(makeFile(folder, QStringLiteral("notes.txt")));
    // Added after the text file, so the picture is cell 0 and the notes are cell 1. At 3000 pixels
    // its longest side is above the 1920 that one of the choices aims for.
    add(image(QStringLiteral("wide.png"), 3000, 2000));
    show();
    ShelfCell *img = cell(0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(img, &enter);
    ASSERT_TRUE(img->convertButton()->isVisibleTo(img));
    QApplication::sendEvent(cell(1), &enter);
    EXPECT_FALSE(cell(1)->convertButton()->isVisibleTo(cell(1))) << "no wand for a text file";
    EXPECT_EQ(
        menuTexts(cell(1)->buildContextMenu()), (QStringList {"Open", "Show in Folder", "Copy", "---", "Remove"}));
    // The menu spells out the same four conversions that the strip offers under short labels, and
    // adds them as a group between the usual entries and Remove.
    EXPECT_EQ(menuTexts(img->buildContextMenu()),
        (QStringList {"Open", "Show in Folder", "Copy", "---", "Convert to JPG", "Resize to half its width and height",
            "Resize so the longest side is at most 1920 pixels", "Save a smaller JPG, good for Slack and email", "---",
            "Remove"}));

    img->convertButton()->trigger();
    ASSERT_TRUE(view->convertStrip());
    QStringList chips;
    for (ChipButton *chip : view->convertStrip()->chips())
        chips.append(chip->label().text);
    EXPECT_EQ(chips, (QStringList {"JPG", "Half size", "1920 px", "Compress"}));
    // Pressing the same button again closes the strip, so it works as a toggle. The strip's own
    // cancel button is the other way out, and it also has to empty the store's converting(), which
    // the view follows.
    img->convertButton()->trigger();
    EXPECT_FALSE(view->convertStrip());
    img->convertButton()->trigger();
    view->convertStrip()->cancelButton()->trigger();
    EXPECT_FALSE(store->converting());
    EXPECT_FALSE(view->convertStrip());
}

TEST_F(ShelfViewTest, AnOpenStripHidesTheResultLineUntilItCloses)
{
    add(image(QStringLiteral("shot.png"), 80, 80));
    // The job runs inside convert, so no background thread is involved. The wait further down
    // covers the part of the result that arrives through the event loop.
    store->runInBackground = [](std::function<void()> job) { job(); };
    show();
    store->setConverting(store->items().first());
    store->convert(store->items().first(), ImageConversion::jpg);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->convertMessage().has_value(); }));
    ASSERT_TRUE(view->messageLine());
    EXPECT_TRUE(view->messageLine()->text().startsWith(QStringLiteral("Saved shot.jpg, ")));
    // The new shot.jpg went to the front, so last() is the original picture. Opening the strip for
    // it takes the result line away, but the store keeps the message, and the line is back once
    // the strip closes. The manual clock stands still meanwhile, so the message cannot run out
    // during the test.
    store->setConverting(store->items().last());
    EXPECT_FALSE(view->messageLine());
    EXPECT_TRUE(view->convertStrip()->isVisible());
    store->setConverting(std::nullopt);
    ASSERT_TRUE(view->messageLine());
    EXPECT_TRUE(view->messageLine()->isVisible());
}

TEST_F(ShelfViewTest, AFolderWithoutAWatchIsSaidInOneLineAboveThePage)
{
    show();
    EXPECT_FALSE(view->watchNoticeLine()->isVisible());
    // Counts the lighter pixels of the whole page within the child's area. Rendering the page and
    // not the child alone means a line that is covered or misplaced by its parent would show too
    // little ink.
    const auto inkIn = [this](QWidget *child) {
        const QImage shot = render(view.get());
        const QRect r(child->mapTo(view.get(), QPoint(0, 0)), child->size());
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += qGray(shot.pixel(x, y)) > 60 ? 1 : 0;
        return ink;
    };
    // The empty page and the page with tiles have different widgets below the notice, so its
    // effect on the layout is checked for both.
    for (const bool withItems : {false, true}) {
        SCOPED_TRACE(withItems ? "with items" : "empty shelf");
        if (withItems)
            add(image(QStringLiteral("a.png")));
        // The line names folders by the last part of their path, so these two appear as
        // "Downloads, Pictures" in one sentence.
        store->setUnwatched(QStringLiteral("/home/u/Downloads"), true);
        store->setUnwatched(QStringLiteral("/home/u/Pictures"), true);
        QCoreApplication::processEvents();
        NameLine *line = view->watchNoticeLine();
        ASSERT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), "Not watching Downloads, Pictures live (system limit): checked every 10 s");
        // The two texts would differ if the line had been shortened to fit its width.
        EXPECT_EQ(line->shownText(), line->text()) << "fits the page uncut";
        EXPECT_EQ(line->geometry().top(), 0);
        QWidget *below = withItems ? static_cast<QWidget *>(view->scrollArea()) : view->emptyState();
        // Positions are mapped to the view first, since a widget's own y counts from its direct
        // parent.
        EXPECT_GE(below->mapTo(view.get(), QPoint(0, 0)).y(), line->geometry().bottom()) << "the page moves down";
        EXPECT_GT(inkIn(line), 20) << "the line is drawn";
        // With both folders watched again the notice has to go, which also gives the next round a
        // clean start.
        store->setUnwatched(QStringLiteral("/home/u/Downloads"), false);
        store->setUnwatched(QStringLiteral("/home/u/Pictures"), false);
        QCoreApplication::processEvents();
        EXPECT_FALSE(line->isVisible());
    }
}

TEST_F(ShelfViewTest, DraggingFilesOverThePageShowsTheOverlayAndADropAddsThem)
{
    show();
    const QString path = makeFile(folder, QStringLiteral("dropped.txt"));
    // The events below keep a pointer to this data without owning it, so it has to outlive them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(400, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(view->dropOverlay()->isVisible());
    EXPECT_EQ(view->dropOverlay()->geometry(), view->rect());
    // Leaving takes the overlay away and adds nothing. The second enter then starts a new drag
    // that ends in a drop.
    QDragLeaveEvent leave;
    QApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(view->dropOverlay()->isVisible());
    EXPECT_TRUE(store->items().isEmpty());

    QApplication::sendEvent(view.get(), &enter);
    QDropEvent drop(QPointF(400, 250), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(view->dropOverlay()->isVisible());
    // As with a drop on the store itself, the files are added after the event has been answered,
    // so the loop has to turn once before the tile exists.
    QCoreApplication::processEvents();
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(view->cells().size(), 1);
}

// The page answers a drag as the notch does: a copy, whatever the source proposes; a source that
// offers no copy is refused and the shelf stays as it was.
TEST_F(ShelfViewTest, DropsOnThePageAreAnsweredAsACopy)
{
    show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(makeFile(folder, QStringLiteral("kept.txt")))});
    const struct
    {
        const char *what;
        Qt::DropActions offered;
        bool taken;
    } cases[] = {
        {"move only", Qt::MoveAction, false},
        {"copy, move and link, move proposed", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Shift held during the drag makes Qt propose a move where the source allows one. The
        // assertion below confirms this, because otherwise the accepted case would not show the
        // page overriding the proposal.
        QDragEnterEvent enter(QPoint(400, 200), c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QDragMoveEvent move(QPoint(410, 210), c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QDropEvent drop(QPointF(410, 210), c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(view.get(), &enter);
        EXPECT_EQ(view->dropOverlay()->isVisible(), c.taken) << "the drop hint";
        // The enter event was sent above so the overlay could be checked before anything else
        // arrived. The loop therefore sends just the move and the drop, but checks the answer to
        // all three.
        for (QDropEvent *event : {static_cast<QDropEvent *>(&enter), static_cast<QDropEvent *>(&move), &drop}) {
            if (event != &enter)
                QApplication::sendEvent(view.get(), event);
            EXPECT_EQ(event->isAccepted(), c.taken) << "event " << int(event->type());
            // The action is compared for accepted events alone, since a refused one carries no
            // copy to check.
            if (c.taken) {
                EXPECT_EQ(event->dropAction(), Qt::CopyAction) << "event " << int(event->type());
            }
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(store->items().size(), c.taken ? 1 : 0);
    }
}

} // namespace
