#include "components/notch_theme.h"
#include "components/popup_look.h"
#include "components/window_look.h"
#include "core/app_settings.h"
#include "insights/ui/wrapped_window.h"
#include "platform/clipboard/system_clipboard.h"

#include "insights/wrapped_model.h"
#include "platform/appearance/fake_color_scheme.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "support/panel_font.h"
#include "support/popup_shot.h"
#include "support/test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QDateTime at(int y, int m, int d, int h)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

class WrappedWindowTest : public ::testing::Test
{
protected:
    // Copies reach the display's clipboard, where the test reads them.
    SystemClipboard clipboard;
    std::unique_ptr<WrappedModel> makeModel()
    {
        return std::make_unique<WrappedModel>(WrappedModel::Services {clock,
            [this] {
                ++sourceReads;
                WrappedSummary::Sources s;
                s.historyDay = [this](const QString &) -> std::optional<WrappedSummary::HistoryDay> {
                    if (focusBlocks == 0)
                        return std::nullopt;
                    return WrappedSummary::HistoryDay {focusBlocks, focusBlocks * 25, 0, 0};
                };
                s.cursorMeters = [this](const QDateTime &from, const QDateTime &) {
                    return std::vector<std::pair<QDate, double>> {{from.date(), cursorMeters}};
                };
                s.trackingSince = [this] { return since; };
                return s;
            },
            CardFiles::into([this] { return downloads; }), opener, clipboard});
    }
    // What the window's look follows; none keeps the toolkit's.
    WindowLook::Sources look;
    // The window's own look, as the app shows it, after the desktop's preference.
    void followDesktop(ColorSchemePreference preference)
    {
        desktop.set(preference);
        look = {&lookSettings, &desktop};
    }
    MemoryDefaultsStore lookStore;
    FakeLoginItem lookLogin;
    AppSettings lookSettings {lookStore, lookLogin};
    FakeColorScheme desktop;
    void open(std::optional<WrappedPeriod> period = std::nullopt)
    {
        if (!model)
            model = makeModel();
        if (!window)
            window = std::make_unique<WrappedWindow>(*model, ShareTargets {opener, clipboard}, look);
        window->show(period);
        QApplication::processEvents();
    }
    WrappedView &view() { return *window->view(); }
    static bool shows(QWidget *w) { return w->isVisibleTo(w->window()); }

    // Thursday 5 March 2026.
    ManualClock clock {at(2026, 3, 5, 12)};
    qint64 focusBlocks = 3;
    double cursorMeters = 2400;
    std::optional<QDateTime> since;
    int sourceReads = 0;
    QString downloads = testenv::freshDir(QStringLiteral("wrapped-downloads"));
    FakeDesktopOpener opener;
    std::unique_ptr<WrappedModel> model;
    std::unique_ptr<WrappedWindow> window;
};

} // namespace

TEST_F(WrappedWindowTest, OpensOnTheModelsPeriodAndFollowsTheCallersChoice)
{
    open();
    QWidget *w = window->window();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Velmora Wrapped"));
    EXPECT_EQ(w->size(), QSize(710, 474));
    EXPECT_TRUE(view().periodButton(WrappedPeriod::thisWeek)->isChecked());

    view().periodButton(WrappedPeriod::thisMonth)->click();
    EXPECT_EQ(model->period(), WrappedPeriod::thisMonth);
    // Shown again without a period: the choice stays, the figures are read again.
    w->close();
    const int reads = sourceReads;
    open();
    EXPECT_EQ(window->window(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(view().periodButton(WrappedPeriod::thisMonth)->isChecked());
    EXPECT_GT(sourceReads, reads);
    // A tapped notification names its period.
    open(WrappedPeriod::lastWeek);
    EXPECT_TRUE(view().periodButton(WrappedPeriod::lastWeek)->isChecked());
    EXPECT_FALSE(view().periodButton(WrappedPeriod::thisMonth)->isChecked());
}

TEST_F(WrappedWindowTest, TheWindowIsLightOrDarkAsTheDesktopPrefersAndItsShareMenuStaysDark)
{
    followDesktop(ColorSchemePreference::Dark);
    PopupLook::install();
    open();
    QWidget *w = window->window();
    const auto same = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
            && std::abs(a.blue() - b.blue()) <= 2;
    };
    for (ColorSchemePreference preference : {ColorSchemePreference::Dark, ColorSchemePreference::Light}) {
        desktop.set(preference);
        QApplication::processEvents();
        const NotchTheme::WindowTone tone
            = preference == ColorSchemePreference::Dark ? NotchTheme::WindowTone::dark : NotchTheme::WindowTone::light;
        const NotchTheme::WindowColors &c = NotchTheme::windowColors(tone);
        const QImage shot = w->grab().toImage();
        EXPECT_TRUE(same(shot.pixelColor(w->width() - 4, w->height() - 4), c.window)) << int(preference);
        // The highlight in the panel's type, its text readable on the ground.
        QLabel *highlight = view().highlightLabel();
        EXPECT_EQ(highlight->font().family(), NotchTheme::fontFamily());
        EXPECT_GE(popupshot::contrast(highlight->palette().color(highlight->foregroundRole()), c.window), 7.0);
        // The chosen period stands out from the others.
        QPushButton *chosen = view().periodButton(model->period());
        QPushButton *other = view().periodButton(
            model->period() == WrappedPeriod::lastWeek ? WrappedPeriod::thisWeek : WrappedPeriod::lastWeek);
        const QColor chosenFill = chosen->grab().toImage().pixelColor(chosen->width() / 2, 3);
        const QColor otherFill = other->grab().toImage().pixelColor(other->width() / 2, 3);
        EXPECT_GT(
            std::abs(chosenFill.lightness() - otherFill.lightness()) + std::abs(chosenFill.hue() - otherFill.hue()), 30)
            << qPrintable(chosenFill.name()) << " vs " << qPrintable(otherFill.name());
    }

    // Share opens the kit's dark menu, whatever the window's tone.
    view().shareButton()->click();
    auto *menu = qobject_cast<QMenu *>(view().shareMenu());
    ASSERT_TRUE(menu);
    const popupshot::Legibility l = popupshot::legibility(menu->grab().toImage());
    menu->close();
    EXPECT_LT(l.fill.lightness(), 80);
    EXPECT_GE(l.ratio, 7.0);
}

TEST_F(WrappedWindowTest, TheDefaultPeriodIsFixedWhenTheModelIsMade)
{
    struct Case
    {
        QDateTime now;
        WrappedPeriod period;
    };
    const Case cases[] = {{at(2026, 3, 3, 9), WrappedPeriod::lastMonth}, {at(2026, 3, 9, 9), WrappedPeriod::lastWeek},
        {at(2026, 3, 10, 9), WrappedPeriod::thisWeek}};
    for (const Case &c : cases) {
        clock.setWallTime(c.now);
        EXPECT_EQ(makeModel()->period(), c.period) << c.now.toString().toStdString();
    }
}

TEST_F(WrappedWindowTest, PreviewShowsTheCardInItsFourByFiveFrame)
{
    open();
    WrappedPreview *preview = view().preview();
    // The card's 344 × 430 frame sits 22 in from the window's edges; the preview reaches past it
    // into the margins, where the card's shadow falls.
    const QRect frame(preview->frameRect().topLeft() + preview->pos(), preview->frameRect().size());
    EXPECT_EQ(frame, QRect(22, 22, 344, 430));
    EXPECT_EQ(preview->cardRect().toRect(), preview->frameRect());
    EXPECT_TRUE(view().rect().contains(preview->geometry()));
    const QImage shot = view().grab().toImage();
    // The card's dark gradient fills the frame; its rounded corner leaves the window's colour.
    const QColor middle = shot.pixelColor(frame.center());
    EXPECT_LT(middle.lightness(), 110);
    EXPECT_NE(shot.pixelColor(frame.topLeft()), middle);
    // The shadow falls below the card, outside its frame, and fades: darker just under the card
    // than at the window's corner, and soft at the card's bottom corners, not a square.
    const QColor ground = shot.pixelColor(view().width() - 2, view().height() - 2);
    EXPECT_LT(shot.pixelColor(frame.center().x(), frame.bottom() + 6).lightness(), ground.lightness() - 8);
    const QColor corner = shot.pixelColor(frame.left() + 1, frame.bottom() - 1);
    const QColor beside = shot.pixelColor(frame.left() - 2, frame.bottom() - 1);
    EXPECT_NEAR(corner.lightness(), beside.lightness(), 12) << "the corner outside the card shades like its side";
    // The side column starts 22 points right of the card and is 300 wide.
    EXPECT_EQ(view().periodButton(WrappedPeriod::lastWeek)->mapTo(&view(), QPoint(0, 0)).x(), 22 + 344 + 22);
}

// The four periods share the 300-point column by the length of their names: each name whole,
// with the same room at both of its ends, none touching its segment's edges.
TEST_F(WrappedWindowTest, EveryPeriodNameHasRoomAtItsEndsInItsSegment)
{
    open();
    int names = 0;
    for (WrappedPeriod period : WrappedPeriods::all)
        names += view().periodButton(period)->fontMetrics().horizontalAdvance(view().periodButton(period)->text());
    const int share = (300 - names) / 4;
    int left = 22 + 344 + 22;
    for (WrappedPeriod period : WrappedPeriods::all) {
        QPushButton *b = view().periodButton(period);
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_EQ(b->mapTo(&view(), QPoint(0, 0)).x(), left) << "side by side, no gap";
        left += b->width();
        EXPECT_NEAR(b->width() - b->fontMetrics().horizontalAdvance(b->text()), share, 2)
            << "every name gets the same share of the room left";
    }
    EXPECT_GE(share, 8);
    EXPECT_EQ(left, 22 + 344 + 22 + 300);
}

// The period picker is one segmented control, in Inter and in DejaVu Sans's wider letters alike:
// neighbours share one divider, and every name stands clear of its segment's borders.
TEST_F(WrappedWindowTest, ThePeriodPickerIsOneControlWithEveryNameClearOfItsBorders)
{
    if (const auto why = panelfont::missing())
        GTEST_SKIP() << *why;
    followDesktop(ColorSchemePreference::Light);
    open();
    QList<QPushButton *> segments;
    for (WrappedPeriod period : WrappedPeriods::all)
        segments << view().periodButton(period);
    const QRect all(segments.first()->mapTo(&view(), QPoint()),
        segments.last()->mapTo(&view(), QPoint(segments.last()->width(), segments.last()->height())));
    const QImage shot = view().grab(all).toImage();
    const int middle = shot.height() / 2;
    const QColor outline = shot.pixelColor(segments.at(1)->x() - segments.first()->x() + 3, 0);
    const auto near = [](QColor a, QColor b, int by) {
        return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by
            && std::abs(a.blue() - b.blue()) <= by;
    };
    for (int i = 0; i < segments.size(); ++i) {
        QPushButton *b = segments.at(i);
        SCOPED_TRACE(b->text().toStdString());
        const int left = b->x() - segments.first()->x();
        const int right = left + b->width() - 1;
        // Between this segment and the next: one column in the outline's colour, not two.
        if (i + 1 < segments.size()) {
            int lines = 0;
            for (int x = right - 3; x <= right + 4; ++x)
                lines += near(shot.pixelColor(x, middle), outline, 12);
            EXPECT_EQ(lines, 1) << "divider after the segment";
        }
        // The name's ink, against the segment's own fill, keeps its distance from both borders.
        const QColor fill = shot.pixelColor((left + right) / 2, 3);
        int inkLeft = right;
        int inkRight = left;
        // Below and above the rounded corners, so only the name and the borders are met.
        for (int y = 7; y < shot.height() - 7; ++y)
            for (int x = left + 1; x < right; ++x)
                if (std::abs(shot.pixelColor(x, y).lightness() - fill.lightness()) > 60) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                }
        ASSERT_LT(inkLeft, inkRight) << "no name drawn";
        EXPECT_EQ(b->font().family(), NotchTheme::fontFamily());
        EXPECT_GE(inkLeft - left, 5) << "room before the name";
        EXPECT_GE(right - inkRight, 5) << "room after the name";
    }
}

TEST_F(WrappedWindowTest, NotesFollowTheFigures)
{
    struct Case
    {
        qint64 blocks;
        double meters;
        bool emptyNote;
    };
    const Case cases[] = {{0, 9, true}, {0, 10, false}, {2, 0, false}};
    for (const Case &c : cases) {
        focusBlocks = c.blocks;
        cursorMeters = c.meters;
        open();
        EXPECT_EQ(shows(view().emptyLabel()), c.emptyNote) << c.blocks << " " << c.meters;
        EXPECT_TRUE(shows(view().highlightLabel()));
    }

    // History that began after last week ended covers none of it: the window says nothing was
    // recorded, and no "fills up" promise for a period that is over.
    since = at(2026, 3, 4, 0);
    focusBlocks = 0;
    cursorMeters = 0;
    open(WrappedPeriod::lastWeek);
    EXPECT_EQ(view().highlightLabel()->text(), QStringLiteral("Nothing was recorded last week"));
    EXPECT_FALSE(shows(view().emptyLabel()));
    ASSERT_TRUE(shows(view().partialLabel()));
    EXPECT_EQ(view().partialLabel()->text(),
        QStringLiteral("Velmora started keeping focus and meeting history on March 4, after this period."));
    open(WrappedPeriod::thisMonth);
    EXPECT_EQ(view().partialLabel()->text(),
        QStringLiteral("Velmora started keeping focus and meeting history on March 4, so this covers part of the "
                       "period."));
    // The note wraps inside the 300-point column rather than running out of it.
    QLabel *note = view().partialLabel();
    EXPECT_LE(note->width(), 300);
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    since.reset();
    open();
    EXPECT_FALSE(shows(view().partialLabel()));
}

TEST_F(WrappedWindowTest, OptionsRedrawOnlyTheCard)
{
    open();
    const QImage before = model->card();
    const int reads = sourceReads;
    view().projectToggle()->click();
    EXPECT_TRUE(model->options().showTopProject);
    EXPECT_EQ(sourceReads, reads);
    view().topAppToggle()->click();
    view().aiToggle()->click();
    EXPECT_EQ(model->options(), (WrappedCardOptions {false, false, true}));
    EXPECT_EQ(model->card().size(), QSize(1080, 1350));
}

TEST_F(WrappedWindowTest, SaveCopyAndShareReportInTheStatusLine)
{
    open();
    EXPECT_FALSE(shows(view().statusLabel()));
    view().copyButton()->click();
    view().copyButton()->click();
    EXPECT_EQ(view().statusLabel()->text(), QStringLiteral("Copied. Paste it anywhere."));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(1080, 1350));

    view().saveButton()->click();
    view().saveButton()->click(); // while the first is written: one card, not two
    const QString name = QStringLiteral("Velmora Wrapped Mar 2 \u2013 Mar 5.png");
    // Written on a worker: the click is answered at once, the status once the file is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isSaving(); }));
    EXPECT_FALSE(QFileInfo::exists(downloads + QStringLiteral("/Velmora Wrapped Mar 2 \u2013 Mar 5 2.png")));
    EXPECT_EQ(view().statusLabel()->text(), QStringLiteral("Saved to Downloads as ") + name);
    EXPECT_TRUE(QFileInfo::exists(downloads + QLatin1Char('/') + name));
    EXPECT_EQ(opener.lines(), QStringList {QStringLiteral("revealFiles ") + downloads + QLatin1Char('/') + name});
    // The message stays through a change of period.
    view().periodButton(WrappedPeriod::lastMonth)->click();
    EXPECT_TRUE(shows(view().statusLabel()));

    downloads = downloads + QLatin1Char('/') + name; // a file, not a folder
    view().saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isSaving(); }));
    EXPECT_EQ(view().statusLabel()->text(), QStringLiteral("Couldn't save the card."));

    // Return is the Share button's: the share menu opens under it with the text and the card.
    view().saveButton()->setFocus();
    QTest::keyClick(view().saveButton(), Qt::Key_Return);
    QMenu *menu = qobject_cast<QMenu *>(view().shareMenu());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_GE(menu->geometry().top(), view().shareButton()->mapToGlobal(QPoint(0, 0)).y());
    menu->close();
}

TEST_F(WrappedWindowTest, ScansOfTheAgentsLogsCountOnlyOnceTheRecapWasOpened)
{
    model = makeModel();
    model->aiScanFinished();
    EXPECT_EQ(sourceReads, 0);
    open();
    const int reads = sourceReads;
    model->aiScanFinished();
    EXPECT_EQ(sourceReads, reads + 1);
}
