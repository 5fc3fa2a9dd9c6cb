/*
 * Checks the text and label widgets of the panel by painting them offscreen and comparing sampled
 * pixels, size hints and the lines they report as shown. Expected widths are mostly measured with
 * QFontMetricsF at run time, so the cases follow the loaded font. Cut text is looked at from three
 * sides that have to agree: shownLines(), the painted ink, and the notes read through LayoutMarks,
 * which a widget leaves while painting, so a render comes before those checks. Rolling and fading
 * widgets are moved on by hand through the shared ticker. The PanelHeader tests instead follow one
 * NotchState that several view bindings write to in turn.
 */
#include "components/buttons.h"
#include "components/glass_background.h"
#include "components/layout_marks.h"
#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/quick_add_field.h"
#include "components/row_background.h"
#include "components/shaped_line.h"
#include "components/static_labels.h"
#include "components/text_line.h"

#include "core/notch_state.h"
#include "kit_test_util.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using kittest::over;
using kittest::render;
using kittest::settle;

TEST(StatusTag, PlainAndUpperCaseLooks)
{
    StatusTag plain("In 5 min", NotchTheme::orange(), false);
    EXPECT_EQ(plain.shownText(), "In 5 min");
    EXPECT_EQ(plain.shownFont().pixelSize(), 11);
    EXPECT_EQ(plain.shownFont().weight(), QFont::DemiBold);
    EXPECT_EQ(plain.shownFont().letterSpacing(), 0);

    StatusTag upper("Live", NotchTheme::positive(), true);
    EXPECT_EQ(upper.shownText(), "LIVE");
    EXPECT_EQ(upper.shownFont().pixelSize(), NotchTheme::eyebrow().pixelSize());
    EXPECT_EQ(upper.shownFont().weight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(upper.shownFont().letterSpacing(), 1.0);

    // Capsule tinted with the tag colour at 0.16, 8 / 3 padding around the text.
    const QImage img = render(plain);
    // Row 1 at mid-width is inside the capsule but above the text, which starts below the top
    // padding, so the sample is plain fill over black.
    EXPECT_COLOR_NEAR(img.pixelColor(img.width() / 2, 1), over(NotchTheme::withOpacity(NotchTheme::orange(), 0.16)));
    const QFontMetricsF fm(plain.shownFont());
    // 16 and 6 are the two paddings taken twice, once for each side; the tolerance of 1 allows for
    // rounding the fractional metrics to whole pixels.
    EXPECT_NEAR(plain.sizeHint().width(), fm.horizontalAdvance("In 5 min") + 16, 1.0);
    EXPECT_NEAR(plain.sizeHint().height(), fm.height() + 6, 1.0);
}

TEST(Eyebrow, UpperCaseTrackedTertiary)
{
    Eyebrow e("Focus today");
    EXPECT_EQ(e.shownText(), "FOCUS TODAY");
    // 1.2 px is 76.8 sixty-fourths, so the stored value is 76 / 64 = 1.1875 or 77 / 64 = 1.203;
    // both lie within 0.02.
    EXPECT_NEAR(KitStyle::eyebrow().font.letterSpacing(), 1.2, 0.02); // stored in 1/64 px
    EXPECT_EQ(KitStyle::eyebrow().color, NotchTheme::tertiaryLabel());
}

TEST(Hairlines, OnePixelOfDivider)
{
    HairlineH h;
    HairlineV v;
    // Each line is stretched along its length alone. The thickness handed back is the one the
    // widget already has, which the next checks expect to be 1.
    h.resize(50, h.height());
    v.resize(v.width(), 50);
    EXPECT_EQ(h.height(), 1);
    EXPECT_EQ(v.width(), 1);
    EXPECT_COLOR_NEAR(render(h).pixelColor(25, 0), over(NotchTheme::divider()));
    EXPECT_COLOR_NEAR(render(v).pixelColor(0, 25), over(NotchTheme::divider()));
}

TEST(TitleSubtitle, OneLineWithoutSubtitleAndElidedTitles)
{
    TitleSubtitle one("Standup", std::nullopt);
    TitleSubtitle two("Standup", QString("10:00"));
    EXPECT_EQ(one.lineCount(), 1);
    EXPECT_EQ(two.lineCount(), 2);
    const QFontMetricsF title(NotchTheme::rowTitle());
    const QFontMetricsF caption(NotchTheme::caption());
    EXPECT_NEAR(one.sizeHint().height(), title.height(), 1.0);
    // The 2 is the gap between the title line and the caption line.
    EXPECT_NEAR(two.sizeHint().height(), title.height() + 2 + caption.height(), 1.0);

    // A long title stays on one line inside a narrow box.
    TitleSubtitle longOne("A title far too long to fit in the narrow row it was given", std::nullopt);
    longOne.resize(80, longOne.sizeHint().height());
    const QImage img = render(longOne);
    // The height came from the long title's own hint, so equality with the short title shows that
    // the hint does not grow with the length of the text.
    EXPECT_EQ(img.height(), one.sizeHint().height());
    EXPECT_GT(kittest::inkCount(img), 0);
}

namespace {
// First and last rows holding any lit pixel.
std::pair<int, int> inkRows(const QImage &img)
{
    // A grey value above 96 leaves out faint antialiased edges, so the two rows bound the solid
    // part of the glyphs. Both stay -1 when nothing is lit.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) > 96) {
                if (top < 0)
                    top = y;
                bottom = y;
                // One lit pixel settles the row. top is written once, while bottom moves on with
                // each lit row and ends as the last one.
                break;
            }
    return {top, bottom};
}
} // namespace

TEST(ElideKeepingEnd, KeepsTheDistinctEndAndAShortStartWithinTheWidth)
{
    // The widths in the cases are meant for this 9 px font; another size would change how much of
    // each name fits.
    const QFontMetricsF fm(NotchTheme::font(9));
    const QChar cut(0x2026);
    struct Case
    {
        const char *what;
        QString text;
        double width;
        QString mustEnd; // what the shown text ends with
    } cases[] = {
        {"fits whole", QStringLiteral("a.png"), 46, QStringLiteral("a.png")},
        {"screenshot names", QStringLiteral("Screenshot 2026-12-13 at 10.41.22.png"), 46, QStringLiteral(".22.png")},
        {"numbered copies", QStringLiteral("Velmora export (final) 3.png"), 46, QStringLiteral(" 3.png")},
        {"wider room keeps more", QStringLiteral("Screenshot 2026-12-13 at 10.41.22.png"), 120,
            QStringLiteral("10.41.22.png")},
        {"emoji stays whole", QStringLiteral("holiday 🌴🌴🌴🌴.jpg"), 40, QStringLiteral(".jpg")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = elideKeepingEnd(c.text, fm, c.width);
        EXPECT_TRUE(shown.endsWith(c.mustEnd)) << qPrintable(shown);
        EXPECT_LE(fm.horizontalAdvance(shown), c.width) << qPrintable(shown);
        // A text that fits comes back unchanged and has no ellipsis, so these two checks apply to
        // shortened texts alone.
        if (shown != c.text) {
            EXPECT_EQ(shown.count(cut), 1) << qPrintable(shown);
            EXPECT_FALSE(shown.startsWith(cut)) << "a little of the start stays: " << qPrintable(shown);
        }
        // Walks the UTF-16 units. A palm tree takes two of them, a high and a low surrogate, and a
        // cut between the two would leave half a character, so each half must have its partner
        // beside it.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown.at(i).isHighSurrogate()) {
                EXPECT_TRUE(i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate()) << "a broken pair";
            } else if (shown.at(i).isLowSurrogate()) {
                EXPECT_TRUE(i > 0 && shown.at(i - 1).isHighSurrogate()) << "a broken pair";
            }
        }
    }
    // A width of 0 has no room even for the ellipsis; the result is empty rather than something
    // that overflows.
    EXPECT_EQ(elideKeepingEnd(QStringLiteral("abcdef"), fm, 0), QString()) << "no room, nothing";
}

TEST(TextLine, MinimumScaleShrinksALongLineOnItsBaselineBeforeCutting)
{
    const QString digits("1234567890");
    const QFont font = NotchTheme::font(30, QFont::Bold);
    // The widths below are shares of this full width, so the share is also the scale expected: 0.7
    // of the width should give digits 0.7 as high.
    const double full = QFontMetricsF(font).horizontalAdvance(digits);
    auto shot = [&](double minimumScale, double width) {
        TextLine line(digits, font, Qt::white);
        // Bottom alignment fixes where the line stands, so that a shrunken line and a cut one can
        // be compared by their last lit row.
        line.setAlignment(Qt::AlignRight | Qt::AlignBottom);
        line.setMinimumScale(minimumScale);
        line.resize(int(width), 40);
        return render(line);
    };

    // A line that fits is drawn the same with or without a minimum scale.
    EXPECT_EQ(shot(0.5, full + 4), shot(1.0, full + 4));

    // Too long: without a minimum scale the digits keep their height and are cut; with one they
    // shrink to fit, standing on the same baseline.
    const auto [cutTop, cutBottom] = inkRows(shot(1.0, full * 0.7));
    const auto [shrunkTop, shrunkBottom] = inkRows(shot(0.5, full * 0.7));
    // inkRows returns -1 for a blank image; stopping here keeps that value out of the ratios
    // below.
    ASSERT_GE(cutTop, 0);
    ASSERT_GE(shrunkTop, 0);
    // Digits have no descenders, so their last lit row stands for the baseline.
    EXPECT_NEAR(shrunkBottom, cutBottom, 1);
    const double cutHeight = cutBottom - cutTop;
    // Heights are counted in whole rows, which makes the ratio coarse: with digits 20 rows high,
    // one row more or less moves it by 0.05.
    EXPECT_NEAR((shrunkBottom - shrunkTop) / cutHeight, 0.7, 0.12);

    // The shrinking stops at the minimum scale: a line cut even so is not drawn smaller.
    const auto [floorTop, floorBottom] = inkRows(shot(0.8, full * 0.5));
    // Half the width would need a scale of 0.5, but the floor of 0.8 holds and the rest of the
    // line is cut.
    EXPECT_NEAR((floorBottom - floorTop) / cutHeight, 0.8, 0.05);
}

// A whole figure that may shrink is never cut at any width from its minimum to its full size,
// even where its font, in whole pixels, is a hair wider than the share of the width would say.
TEST(TextLine, AShrinkingFigureIsWholeAtEveryWidthDownToItsMinimum)
{
    for (const char *text : {"22.00M", "9h 15m", "1.4 km", "$12.75", "88:88"}) {
        TextLine line(QString::fromUtf8(text), NotchTheme::font(26, QFont::Bold), Qt::white);
        line.setMinimumScale(0.55);
        line.setWhole(true);
        // Steps through each whole-pixel width from the minimum hint to the full one. The minimum
        // hint therefore has to allow for glyphs that do not shrink exactly in proportion, or the
        // narrowest steps would show an ellipsis.
        for (int width = line.minimumSizeHint().width(); width <= line.sizeHint().width(); ++width) {
            line.resize(width, 34);
            EXPECT_EQ(line.shownLines(), QStringList {line.text()}) << text << " at " << width << " px";
        }
    }
}

TEST(SectionTitle, TrailingSitsAtTheFarEnd)
{
    auto *trailing = new HairlineV;
    trailing->setFixedHeight(10);
    SectionTitle t("Today", QString("calendar"), trailing);
    t.resize(300, 24);
    t.show();
    // Lets pending layout work run, so the geometry read next is the final one.
    QCoreApplication::processEvents();
    // QRect::right() is left + width - 1, so 299 is the last column of a title 300 px wide.
    EXPECT_EQ(trailing->geometry().right(), 299);
    EXPECT_EQ(t.titleLine()->text(), "Today");
}

// Titles that give way together: where one of them lacks the room for its icon, none shows one;
// alone, a title gives way by itself, and only beside trailing content.
TEST(SectionTitle, IconsGiveWayTogetherWhereOneLacksTheRoom)
{
    QWidget left;
    QWidget right;
    for (QWidget *w : {&left, &right}) {
        // The parents count as shown, and so pass on size changes, without a window appearing on
        // the screen.
        w->setAttribute(Qt::WA_DontShowOnScreen);
        w->show(); // a widget on screen hears of its new sizes
    }
    // The group covers the two parents, not the titles, and is in place before any title is
    // created under them.
    SymbolsGiveWay together;
    together.cover(&left);
    together.cover(&right);
    auto *wide = new SectionTitle(QStringLiteral("Today"), QStringLiteral("calendar"), nullptr, &left);
    auto *count = new TextLine(QStringLiteral("1/2"), NotchTheme::caption(), NotchTheme::secondaryLabel());
    auto *narrow = new SectionTitle(QStringLiteral("Launcher"), QStringLiteral("square.grid.2x2"), count, &right);
    wide->show();
    narrow->show();
    // The least width that holds the whole narrow title: text, icon and count, with two gaps
    // between the three. The test goes one pixel below this value and then back to exactly it, so
    // both sides of the limit are covered.
    const int needed = narrow->titleLine()->sizeHint().width() + narrow->icon()->sizeHint().width()
        + count->sizeHint().width() + 2 * narrow->layout()->spacing();
    wide->resize(200, 24);
    narrow->resize(needed - 1, 24);
    // At 200 px the wide title is not the one short of room; its icon goes because its partner
    // lacks one pixel.
    EXPECT_TRUE(wide->icon()->isHidden() && narrow->icon()->isHidden()) << "neither shows its icon";
    narrow->resize(needed, 24);
    EXPECT_FALSE(wide->icon()->isHidden() || narrow->icon()->isHidden()) << "both show theirs again";

    // These two have no covered parent, so each decides for itself.
    SectionTitle alone(QStringLiteral("Launcher"), QStringLiteral("square.grid.2x2"),
        new TextLine(QStringLiteral("1/2"), NotchTheme::caption(), NotchTheme::secondaryLabel()));
    SectionTitle plain(QStringLiteral("Launcher"), QStringLiteral("square.grid.2x2"));
    for (SectionTitle *t : {&alone, &plain}) {
        t->setAttribute(Qt::WA_DontShowOnScreen);
        t->show();
    }
    alone.resize(needed - 1, 24);
    EXPECT_TRUE(alone.icon()->isHidden());
    // The width is still one pixel short, yet the icon comes back: now the count is the part that
    // gives way. The change has to take effect without another resize.
    alone.setTrailingCutsFirst(true);
    EXPECT_FALSE(alone.icon()->isHidden()) << "a trailing text that is cut is cut first";
    plain.resize(20, 24);
    EXPECT_FALSE(plain.icon()->isHidden()) << "alone and with nothing beside it, a title keeps its icon";
}

// A line of pieces loses whole pieces, from its start or its end, never part of one.
TEST(WholePieces, WholePiecesGoFromTheChosenEnd)
{
    const QFontMetricsF fm(NotchTheme::caption());
    const QString line = QStringLiteral("1.2M of 2.0M \u00b7 4k/min \u00b7 resets 20:00");
    const QString dot = QStringLiteral(" \u00b7 ");
    // The case widths are measured from the very strings they expect, so "just fits" and "one
    // pixel short" hold for any font.
    const auto w = [&](const char *text) { return fm.horizontalAdvance(QString::fromUtf8(text)); };
    const struct
    {
        double width;
        // Names the end that loses pieces: ElideLeft drops them from the start of the line,
        // ElideRight from its end.
        Qt::TextElideMode from;
        const char *shown;
    } cases[] = {
        {w("1.2M of 2.0M · 4k/min · resets 20:00"), Qt::ElideLeft, "1.2M of 2.0M · 4k/min · resets 20:00"},
        {w("1.2M of 2.0M · 4k/min · resets 20:00") - 1, Qt::ElideLeft, "4k/min · resets 20:00"},
        {w("4k/min · resets 20:00") - 1, Qt::ElideLeft, "resets 20:00"},
        {w("resets 20:00") - 1, Qt::ElideLeft, ""},
        {w("1.2M of 2.0M · 4k/min · resets 20:00") - 1, Qt::ElideRight, "1.2M of 2.0M · 4k/min"},
        {w("1.2M of 2.0M") - 1, Qt::ElideRight, ""},
    };
    // Traced from the start: one pixel short of the full line drops "1.2M of 2.0M" with its
    // separator, one short of the remainder drops "4k/min" as well, and one short of "resets
    // 20:00" leaves an empty string, not a part of it.
    for (const auto &c : cases)
        EXPECT_EQ(wholePieces(line, dot, fm, c.width, c.from), QString::fromUtf8(c.shown)) << c.width;
    EXPECT_EQ(wholePieces(QStringLiteral("resets 20:00"), dot, fm, 10), QString()) << "one piece: whole or none";

    // A line that keeps its pieces whole is no cut, and its last piece goes whole too.
    TextLine tile(QStringLiteral("47% of window \u00b7 resets 2h 34m"), NotchTheme::caption(), Qt::white);
    tile.setPieces(dot);
    // Room for the second piece alone, rounded up to whole pixels with one to spare, so the first
    // piece has to go.
    tile.resize(int(std::ceil(fm.horizontalAdvance(QStringLiteral("resets 2h 34m")))) + 1, 14);
    EXPECT_EQ(tile.shownLines(), QStringList {QStringLiteral("resets 2h 34m")});
    // Cuts are noted during painting, so without this render the empty list below would prove
    // nothing.
    render(tile);
    EXPECT_TRUE(LayoutMarks::elidedParts(&tile).isEmpty());
}

// A line cut where it must be keeps what it leads with: a line of pieces that gives way from its
// end cuts its first piece at the tail rather than leave nothing ("47% of wi…"), and a line cut
// between words keeps its first figure ("9…") rather than a part of its second.
TEST(TextLine, ACutLineKeepsWhatItLeadsWith)
{
    const QFont caption = NotchTheme::caption();
    const QFontMetricsF fm(caption);
    // Rounded up because widgets have whole-pixel widths; rounding down could leave a text a
    // fraction of a pixel short of its own width.
    const auto width = [&](const QString &text) { return int(std::ceil(fm.horizontalAdvance(text))); };

    TextLine window(QStringLiteral("47% of window \u00b7 resets 2h 34m"), caption, Qt::white);
    window.setPieces(QStringLiteral(" \u00b7 "), Qt::ElideRight);
    window.resize(width(QStringLiteral("47% of window")), 14);
    EXPECT_EQ(window.shownLines(), QStringList {QStringLiteral("47% of window")});
    // Eight pixels too few for the first piece, so no piece fits whole and the leading one has to
    // be cut at its tail.
    window.resize(width(QStringLiteral("47% of window")) - 8, 14);
    const QString cut = window.shownLines().value(0);
    // Which letters survive depends on the font, so the check asks for the start of the piece and
    // the ellipsis and leaves the middle open.
    EXPECT_TRUE(cut.startsWith(QStringLiteral("47% of")) && cut.endsWith(QChar(0x2026))) << cut.toStdString();

    const QString hours = QStringLiteral("9 \u2013 18");
    TextLine line(hours, caption, Qt::white);
    line.setMonospacedDigits(true);
    line.setCutBetweenWords(true);
    // The widths step down through each outcome: the whole text, one pixel short of it, exactly
    // enough for "9…", one pixel short of that, and 2 px, where not even the ellipsis fits.
    const struct
    {
        int width;
        QString shown;
    } cases[] = {
        {line.sizeHint().width(), hours},
        {width(hours) - 1, QStringLiteral("9\u2026")},
        {width(QStringLiteral("9\u2026")), QStringLiteral("9\u2026")},
        {width(QStringLiteral("9\u2026")) - 1, QStringLiteral("\u2026")},
        {2, QString()},
    };
    for (const auto &c : cases) {
        line.resize(c.width, 14);
        // shownLines() keeps one entry even when nothing fits: at 2 px the list holds a single
        // empty string and is not itself empty.
        EXPECT_EQ(line.shownLines(), QStringList {c.shown}) << c.width;
        render(line);
        // "9…" does not count as a cut figure, because the 9 is whole and the 18 is left out
        // altogether.
        EXPECT_TRUE(LayoutMarks::figureCuts(&line).isEmpty()) << c.width;
    }
}

TEST(LayoutMarks, ACutInsideAFigureIsToldFromACutBetweenWords)
{
    // Signs, currency marks, colons and units around the digits still belong to a figure, so
    // "<$0.01", ":3000" and "1.2k/min" all count.
    for (const char *figure : {"22.00M", "$0.31", "<$0.01", ":3000", "47%", "2h", "09:00", "1.2k/min"})
        EXPECT_TRUE(LayoutMarks::isFigure(QString::fromUtf8(figure))) << figure;
    // A digit alone does not make a figure: "v2" is expected to be a word. Separators and the
    // empty string are not figures either.
    for (const char *word : {"Dec", "v2", "\u00b7", "\u2013", "resets", ""})
        EXPECT_FALSE(LayoutMarks::isFigure(QString::fromUtf8(word))) << word;

    const struct
    {
        const char *text;
        const char *shown;
        // True when the cut falls inside a figure. A duration is taken as one figure across its
        // space: "2h 34m" shown as "2h…" is cut inside, while "resets …" leaves it out whole.
        bool cutsFigure;
    } cases[] = {
        {"47% of window · resets 2h 34m", "47% of window · resets 2h…", true}, // inside a duration
        {"47% of window · resets 2h 34m", "47% of window · resets …", false}, // the duration left out whole
        {"1.2M of 2.0M · 1.2k/min · resets 20:00", "…k/min · resets 20:00", true}, // cut from the start
        {"1.2M of 2.0M · 1.2k/min · resets 20:00", "… · resets 20:00", false},
        {"Event · 09:00 – 09:30", "Event · 09:…", true},
        {"Monday, Dec 14", "Monday, De…", false},
        {"Screenshot at 10.41.png", "Scre…10.41.png", false}, // cut in the middle, the figure kept
        {"22.00M", "22.00M", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LayoutMarks::cutsFigure(QString::fromUtf8(c.text), QString::fromUtf8(c.shown)), c.cutsFigure)
            << c.shown;

    // Painted, such a cut is noted with what was drawn; a cut between words is not.
    TextLine time(QStringLiteral("Event \u00b7 09:00 \u2013 09:30"), NotchTheme::caption(), Qt::white);
    // Room up to the middle of the first time. The ellipsis needs some of that as well, so the cut
    // falls inside 09:00 and not at a space.
    time.resize(int(QFontMetricsF(NotchTheme::caption()).horizontalAdvance(QStringLiteral("Event \u00b7 09:0"))), 14);
    render(time);
    // first() below needs an element, so the test stops here if no cut was noted.
    ASSERT_EQ(LayoutMarks::figureCuts(&time).size(), 1);
    // A note is made of the part's name, a space and the drawn text in quotes; where the text ends
    // is left open because it depends on the font.
    EXPECT_TRUE(LayoutMarks::figureCuts(&time).first().startsWith(LayoutMarks::kText + QStringLiteral(" \"Event")));
    TextLine words(QStringLiteral("Write down the next step"), NotchTheme::caption(), Qt::white);
    words.resize(60, 14);
    render(words);
    // This line is cut as well, which shows that the empty figure list below comes from where the
    // cut falls and not from a text that fitted.
    EXPECT_FALSE(LayoutMarks::elidedParts(&words).isEmpty());
    EXPECT_TRUE(LayoutMarks::figureCuts(&words).isEmpty());
}

TEST(QuickAddField, SubmitRules)
{
    struct Case
    {
        QString typed;
        // nullopt means the callback must not run at all, which is different from being called
        // with an empty string.
        std::optional<QString> submitted;
        // What stays in the field after Return: nothing after a submit, and the blanks exactly as
        // typed after a refused one.
        QString left;
    };
    const Case cases[] = {
        {"  milk  ", QString("milk"), ""},
        {"call Ana", QString("call Ana"), ""},
        {"   ", std::nullopt, "   "},
        {" \t ", std::nullopt, " \t "},
        {"", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        std::optional<QString> got;
        // Counted apart from the text, since a second call with the same string would leave got
        // unchanged.
        int calls = 0;
        QuickAddField field("Add a task", [&](const QString &s) {
            got = s;
            ++calls;
        });
        field.setDraft(c.typed);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent straight to the line edit, so the field needs neither focus nor a visible window
        // here.
        QCoreApplication::sendEvent(field.lineEdit(), &press);
        EXPECT_EQ(got, c.submitted) << c.typed.toStdString();
        EXPECT_EQ(calls, c.submitted ? 1 : 0);
        EXPECT_EQ(field.draft(), c.left) << c.typed.toStdString();
    }
}

TEST(QuickAddField, TakesFocusWhenShownAndTintsItsSymbol)
{
    QWidget window;
    auto *field = new QuickAddField("Add", {}, &window);
    window.resize(300, 60);
    EXPECT_COLOR_NEAR(field->currentIconColor(), NotchTheme::tertiaryLabel());
    window.show();
    // A widget has focus only within the active window, and a test run cannot count on the system
    // to activate one.
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    // The symbol reaches its new colour through an animation, which has to be finished before the
    // colour is read.
    settle();
    EXPECT_COLOR_NEAR(field->currentIconColor(), NotchTheme::accent());
    // Still focused after a submit.
    field->setDraft("x");
    // The field was built with an empty callback, so this submit also covers a field with nobody
    // listening.
    field->submit();
    EXPECT_TRUE(field->lineEdit()->hasFocus());
}

TEST(RowBackground, HighlightBeatsHoverAndHoverShowsFaintFill)
{
    // The size is set before the row is handed out, so render() keeps 200 x 40 instead of using
    // the size hint.
    auto make = [](bool highlighted) {
        auto *row = new RowBackground(new TitleSubtitle("Row", std::nullopt), highlighted, false);
        row->resize(200, 40);
        return row;
    };
    std::unique_ptr<RowBackground> plain(make(false));
    std::unique_ptr<RowBackground> lit(make(true));
    EXPECT_EQ(plain->currentFill().alpha(), 0);
    // Column 190 is far to the right of the short title, so the sample is fill and not part of a
    // letter.
    EXPECT_COLOR_NEAR(render(*lit).pixelColor(190, 20), over(NotchTheme::withOpacity(Qt::white, 0.1)));

    kittest::hover(*plain, true);
    kittest::hover(*lit, true);
    // The fill of this row fades in, unlike that of the list rows further down, so it is run to
    // its end before sampling.
    settle();
    // White at 0.06 over black is about 15 of 255 and at 0.1 about 26. With a tolerance of 3 in
    // the comparison the two fills cannot be mistaken for each other.
    EXPECT_COLOR_NEAR(render(*plain).pixelColor(190, 20), over(NotchTheme::withOpacity(Qt::white, 0.06)));
    EXPECT_COLOR_NEAR(render(*lit).pixelColor(190, 20), over(NotchTheme::withOpacity(Qt::white, 0.1)));
}

TEST(RowBackground, PaddingAndIndentedSeparator)
{
    auto *content = new TitleSubtitle("Row", std::nullopt);
    RowBackground row(content, false, true);
    // The height is the row's own hint, so the last image row is where the separator is drawn,
    // below the content and its padding.
    row.resize(200, row.sizeHint().height());
    row.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(content->geometry().left(), 8);
    EXPECT_EQ(content->geometry().top(), 8);
    const QImage img = render(row);
    const int bottom = img.height() - 1;
    EXPECT_COLOR_NEAR(img.pixelColor(4, bottom), QColor(Qt::black)); // indent
    EXPECT_COLOR_NEAR(img.pixelColor(100, bottom), over(NotchTheme::divider()));
}

TEST(TextLine, WrapsUpToItsLineLimitAndCutsTheLastLine)
{
    const QFont font = NotchTheme::caption();
    // One line in whole pixels, rounded up. The expected heights are multiples of this rounded
    // value; rounding the sum instead could differ by a pixel.
    const int line = int(std::ceil(QFontMetricsF(font).height()));
    const QString words("one two three four five six seven eight nine ten eleven twelve");
    const struct
    {
        int maxLines;
        int width;
        // The number of lines really used. The limit is a ceiling and not a fixed height: at 2000
        // px all twelve words fit on one line, although three are allowed.
        int lines;
    } cases[] = {{1, 60, 1}, {2, 60, 2}, {3, 60, 3}, {3, 2000, 1}};
    for (const auto &c : cases) {
        TextLine text(words, font, Qt::white);
        text.setMaxLines(c.maxLines);
        EXPECT_EQ(text.hasHeightForWidth(), c.maxLines > 1);
        // Height depends on width only when wrapping is allowed; a single-line text takes its
        // height from the plain hint.
        const int height = c.maxLines > 1 ? text.heightForWidth(c.width) : text.sizeHint().height();
        EXPECT_EQ(height, c.lines * line) << c.maxLines << " lines in " << c.width;
    }
}

// A word wider than the line is cut at the edge with the rest on the next line, or, when asked,
// broken onto the next line; either way both lines are drawn.
TEST(TextLine, ALongWordIsCutOrBrokenOntoTheNextLine)
{
    const QString text("Supercalifragilisticexpialidocious remaster");
    for (const bool breaks : {false, true}) {
        TextLine line(text, NotchTheme::body(), Qt::white);
        line.setMaxLines(2);
        line.setBreakLongWords(breaks);
        line.resize(90, line.heightForWidth(90));
        const QStringList shown = line.shownLines();
        ASSERT_EQ(shown.size(), 2) << breaks;
        if (breaks) {
            // The first character of the second line has to follow directly on the first line in
            // the source. If the first line were "Supercali", the second would have to start with
            // "f", so no letter is lost or doubled at the break.
            EXPECT_TRUE(text.startsWith(shown.first() + shown.last().front())) << shown.join('|').toStdString();
            EXPECT_TRUE(shown.last().endsWith(QChar(0x2026))) << shown.last().toStdString();
        } else {
            EXPECT_TRUE(shown.first().endsWith(QChar(0x2026))) << shown.first().toStdString();
            // chopped(1) takes off the ellipsis, and what is left has to be the beginning of the
            // text.
            EXPECT_TRUE(text.startsWith(shown.first().chopped(1))) << shown.first().toStdString();
            EXPECT_EQ(shown.last(), "remaster");
        }
        const QImage img = render(line);
        // Text line n covers the image rows from n * step up to, but not including, (n + 1) *
        // step.
        const int step = int(std::ceil(QFontMetricsF(NotchTheme::body()).height()));
        for (int row : {0, 1}) {
            int lit = 0;
            for (int y = row * step; y < (row + 1) * step; ++y)
                for (int x = 0; x < img.width(); ++x)
                    lit += img.pixelColor(x, y).lightness() > 128;
            // Asking for more than 20 bright pixels rules out stray edges, so a line that is
            // listed but not painted fails here.
            EXPECT_GT(lit, 20) << "line " << row << (breaks ? " (broken)" : " (cut)");
        }
    }
}

// The lines listed are the lines drawn: a word wider than the line comes back cut as it is
// painted, whether it stands alone, before other words or on the last line.
TEST(TextLine, AnOverWideWordIsListedCutAsItIsPainted)
{
    const QString word("Supercalifragilisticexpialidocious");
    const QChar ellipsis(0x2026);
    const QFont font = NotchTheme::body();
    const QFontMetricsF fm(font);
    const int width = 90;
    const struct
    {
        int maxLines;
        QString text;
        QStringList uncut; // the lines drawn whole; every other line is the word, cut
        int lines;
    } cases[] = {
        {1, word, {}, 1},
        {2, word, {}, 1},
        {2, word + " remaster", {"remaster"}, 2},
        {2, "Remastered " + word, {"Remastered"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 line(s): %2").arg(c.maxLines).arg(c.text).toStdString());
        TextLine line(c.text, font, Qt::white);
        line.setMaxLines(c.maxLines);
        const int step = int(std::ceil(fm.height()));
        // A single-line text gets exactly one line step, while a wrapping one is asked how tall it
        // wants to be at this width.
        line.resize(width, c.maxLines > 1 ? line.heightForWidth(width) : step);
        const QStringList shown = line.shownLines();
        ASSERT_EQ(shown.size(), c.lines) << qPrintable(shown.join('|'));
        const QImage img = render(line);
        for (int row = 0; row < shown.size(); ++row) {
            const QString &l = shown.at(row);
            // Lines expected whole need no ellipsis check; whatever remains has to be the long
            // word, cut.
            if (c.uncut.contains(l))
                continue;
            EXPECT_TRUE(l.endsWith(ellipsis) && word.startsWith(l.chopped(1))) << qPrintable(l);
            EXPECT_LE(fm.horizontalAdvance(l), width) << qPrintable(l);
            // The painted line ends where the listed text does.
            int right = -1;
            // The last row of text may reach past the image, so min() keeps pixel() inside it.
            for (int y = row * step; y < std::min(img.height(), (row + 1) * step); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) > 64)
                        right = std::max(right, x);
            // right is the last lit column, so right + 1 is a width that can be set against the
            // advance. The 4 px allow for the space beside the last glyph and for edges too faint
            // to count.
            EXPECT_NEAR(right + 1, fm.horizontalAdvance(l), 4) << "line " << row << ": " << qPrintable(l);
        }
    }
}

TEST(TextLine, LetsThePointerThroughAndStrikesThrough)
{
    TextLine text("Buy milk", NotchTheme::body(), Qt::white);
    EXPECT_TRUE(text.testAttribute(Qt::WA_TransparentForMouseEvents));
    // Sized once, before the strike: both images then have the same size and differ only through
    // the line across the text.
    text.resize(text.sizeHint());
    const QImage plain = render(text);
    text.setStrikeThrough(true);
    const QImage struck = render(text);
    EXPECT_NE(plain, struck);
    EXPECT_EQ(text.sizeHint(), plain.size()); // striking moves nothing
}

TEST(RowBackground, ListRowsDropTheirHairlineWhileLit)
{
    RowBackground row(KitStyle::listRow());
    row.resize(200, 40);
    const int bottom = 39;
    EXPECT_EQ(row.currentFill().alpha(), 0);
    QImage img = render(row);
    EXPECT_COLOR_NEAR(img.pixelColor(4, bottom), QColor(Qt::black)); // indented both ends
    EXPECT_COLOR_NEAR(img.pixelColor(196, bottom), QColor(Qt::black));
    EXPECT_COLOR_NEAR(img.pixelColor(100, bottom), over(NotchTheme::hairline()));

    // Hover fills at once (no spring) and reports itself; the hairline gives way to the fill.
    int hoverChanges = 0;
    // Entering adds 1 and leaving takes 1 away, so the value also shows the direction of the
    // reported change.
    QObject::connect(&row, &RowBackground::hoverChanged, [&](bool hovering) { hoverChanges += hovering ? 1 : -1; });
    kittest::hover(row, true);
    EXPECT_EQ(hoverChanges, 1);
    EXPECT_TRUE(row.isHovering());
    // No settle() before this render: the fill has to be complete in the first paint after the
    // pointer arrives.
    img = render(row);
    const QColor hovered = over(NotchTheme::withOpacity(NotchTheme::label(), 0.05));
    EXPECT_COLOR_NEAR(img.pixelColor(100, 20), hovered);
    // The same column showed the hairline before; now it has to match the fill in the middle of
    // the row, so nothing is drawn on top of it.
    EXPECT_COLOR_NEAR(img.pixelColor(100, bottom), hovered);

    row.setHighlighted(true);
    // The pointer is still inside, so this also shows that the highlight at 0.08 wins over the
    // hover fill at 0.05.
    EXPECT_COLOR_NEAR(render(row).pixelColor(100, 20), over(NotchTheme::withOpacity(NotchTheme::label(), 0.08)));
}

TEST(PermissionPrompt, SymbolAndMessageAboveTheButton)
{
    int asked = 0;
    PermissionPrompt prompt("calendar", "Calendar access needed", "Allow", [&] { ++asked; });
    prompt.resize(320, 240);
    prompt.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.text(), "Calendar access needed");
    const QImage img = render(prompt);
    const int buttonTop = prompt.button()->y();
    // Ink in the message band above the button, none between the message and the button.
    const auto inkIn = [&](int top, int bottom) {
        // max() keeps a band that would start above the image from reading negative rows; bottom
        // itself is not included.
        int ink = 0;
        for (int y = std::max(0, top); y < bottom; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (QColor(img.pixel(x, y)).lightness() > 40)
                    ++ink;
        return ink;
    };
    const KitStyle::PermissionPrompt &st = KitStyle::permissionPrompt();
    // Worked out upwards from the button: its gap, the text, the spacing, then the symbol. The
    // sizes come from the style, so a change there moves the bands along with the layout.
    const int symbolTop = buttonTop - int(st.iconSide + st.spacing + st.textHeight + st.buttonGap);
    EXPECT_GT(inkIn(symbolTop, symbolTop + int(st.iconSide)), 20);
    EXPECT_GT(inkIn(symbolTop + int(st.iconSide + st.spacing), buttonTop - int(st.buttonGap)), 20);
    // The region from the top of the image to just above the symbol has to be empty; the last two
    // rows are left out for soft edges.
    EXPECT_EQ(inkIn(0, symbolTop - 2), 0);
    prompt.button()->trigger();
    EXPECT_EQ(asked, 1);
}

TEST(EmptyState, KeepsItsMinimumHeightAndSitsAboveTheMiddleWhenLifted)
{
    EmptyState compact(KitStyle::compactEmptyState(), "checklist", "No tasks", std::nullopt);
    EXPECT_EQ(compact.minimumHeight(), KitStyle::compactEmptyState().minimumHeight);

    // Hides the file's inkRows within this test and uses a lower limit, a lightness of 30 in place
    // of a grey of 96, so fainter text counts as well.
    const auto inkRows = [](const QImage &img) {
        int top = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (QColor(img.pixel(x, y)).lightness() > 30) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        return std::pair {top, bottom};
    };
    EmptyState column(KitStyle::columnEmptyState(), "scope", "Nothing scheduled", QString("Add one"));
    column.resize(240, 300);
    const auto [top, bottom] = inkRows(render(column));
    ASSERT_GE(top, 0);
    // 150 is the middle of the 300 px height. Only half the lift is asked for, since the centre of
    // the ink need not be the centre of the block: with a lift of 20, the ink would have to centre
    // above 140.
    EXPECT_LT((top + bottom) / 2.0, 150 - KitStyle::columnEmptyState().lift / 2);
}

// Two views that take turns at one shared header. state is declared first and so destroyed last,
// after the two widgets, because destroying a view can still clear the header it wrote.
class PanelHeader : public ::testing::Test
{
protected:
    NotchState state;
    QWidget toolA;
    QWidget toolB;
    QObject actionsA;
};

TEST_F(PanelHeader, ShowingWritesSubtitleThenActions)
{
    QStringList order;
    QObject listener; // disconnects before `order` goes away
    // Each signal is recorded by reading the state as it is at that moment: as "actions" once an
    // actions object is set, otherwise as the subtitle. A subtitle entry in first place therefore
    // proves that it was written before the actions.
    QObject::connect(&state, &NotchState::headerChanged, &listener,
        [&] { order << (state.headerActions() ? "actions" : "subtitle:" + state.headerSubtitle()); });
    new PanelHeaderBinding(&toolA, state, QString("3 open"), &actionsA);
    EXPECT_TRUE(order.isEmpty()); // not shown yet
    toolA.show();
    EXPECT_EQ(order, (QStringList {"subtitle:3 open", "actions"}));
    EXPECT_EQ(state.headerSubtitle(), "3 open");
    EXPECT_EQ(state.headerActions(), &actionsA);
}

TEST_F(PanelHeader, SubtitleChangesWhileShownActionChangesWait)
{
    auto *binding = new PanelHeaderBinding(&toolA, state, QString("3 open"), &actionsA);
    toolA.show();
    binding->setSubtitle(QString("2 open"));
    EXPECT_EQ(state.headerSubtitle(), "2 open");
    QObject other;
    binding->setActions(&other);
    // The header keeps the object it was given when the view was shown; the new one waits, while
    // the subtitle above went through at once.
    EXPECT_EQ(state.headerActions(), &actionsA);
    // Taking the subtitle away reaches the state as an empty string, so a shown view can clear its
    // own text without hiding.
    binding->setSubtitle(std::nullopt);
    EXPECT_EQ(state.headerSubtitle(), QString());
}

TEST_F(PanelHeader, NextToolWithoutActionsClearsTheButtons)
{
    new PanelHeaderBinding(&toolA, state, QString("A"), &actionsA);
    new PanelHeaderBinding(&toolB, state, std::nullopt, nullptr);
    toolA.show();
    toolB.show(); // shown before A is hidden, as a tool switch may do
    // B has neither a subtitle nor actions, but showing it still writes: the empty values replace
    // what A had left.
    EXPECT_EQ(state.headerSubtitle(), QString());
    EXPECT_EQ(state.headerActions(), nullptr);
    state.setHeaderSubtitle("B's own");
    toolA.hide(); // A must not wipe what B wrote
    // Hiding clears the header only while it is still that view's own. B was shown later, so A's
    // hide has to leave the text alone.
    EXPECT_EQ(state.headerSubtitle(), "B's own");
}

TEST_F(PanelHeader, HidingOrDestroyingTheViewClearsItsHeader)
{
    new PanelHeaderBinding(&toolA, state, QString("A"), &actionsA);
    toolA.show();
    toolA.hide();
    EXPECT_EQ(state.headerSubtitle(), QString());
    EXPECT_EQ(state.headerActions(), nullptr);

    // On the heap, so the view can be destroyed while the state lives on and can still be read.
    auto *view = new QWidget;
    new PanelHeaderBinding(view, state, QString("C"), nullptr);
    view->show();
    EXPECT_EQ(state.headerSubtitle(), "C");
    // Destroyed without a call to hide() first; the subtitle has to go on this path as well.
    delete view;
    EXPECT_EQ(state.headerSubtitle(), QString());
}

TEST(GlassBackground, TranslucentRoundedAndRestyled)
{
    GlassBackground glass(16, GlassMaterial::regular);
    glass.resize(120, 60);
    QImage img(glass.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Empty render flags leave out the window background and the children, so the image holds only
    // what the widget paints itself.
    glass.render(&img, {}, {}, QWidget::RenderFlags());
    // Kept for the end of the test, where the denser material has to give a higher alpha at the
    // same spot.
    const int centre = qAlpha(img.pixel(60, 30));
    EXPECT_GT(centre, 0);
    EXPECT_LT(centre, 255); // what lies behind shows through
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0); // rounded corner

    glass.setCornerRadius(0);
    // render() paints over what is already there, so the image is emptied first; otherwise the
    // alpha of two translucent paints would add up.
    img.fill(Qt::transparent);
    glass.render(&img, {}, {}, QWidget::RenderFlags());
    EXPECT_GT(qAlpha(img.pixel(0, 0)), 0);

    glass.setMaterial(GlassMaterial::dense);
    img.fill(Qt::transparent);
    glass.render(&img, {}, {}, QWidget::RenderFlags());
    EXPECT_GT(qAlpha(img.pixel(60, 30)), centre);
}

TEST(TextLine, MonospacedDigitsKeepAFigureStillAsItChanges)
{
    const QFont font = NotchTheme::font(26, QFont::Bold);
    const QFontMetricsF fm(font);
    // If 1 and 8 already had the same width in this font, the comparisons below would pass without
    // showing anything.
    ASSERT_GT(std::abs(fm.horizontalAdvance("1111") - fm.horizontalAdvance("8888")), 2)
        << "the panel's font has proportional digits";
    // From 1:00 to 8:00 the ":00" of a countdown stays where it was.
    const double cell = tabularLayout(QStringLiteral("0"), fm).width;
    // Paints the text from the left edge and returns the image without its first digit cell,
    // rounded up plus one pixel. For "1:00" that leaves the ":00", which can then be compared
    // between texts.
    const auto rest = [&](const QString &text, bool monospaced) {
        TextLine line(text, font, Qt::white);
        line.setMonospacedDigits(monospaced);
        line.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line.resize(140, 40);
        const QImage img = render(line);
        return img.copy(int(std::ceil(cell)) + 1, 0, img.width() - int(std::ceil(cell)) - 1, img.height());
    };
    EXPECT_EQ(rest(QStringLiteral("1:00"), true), rest(QStringLiteral("8:00"), true));
    // The reverse check: with digits of their own widths the ":00" shifts, so the equality above
    // is not just a crop that misses the text.
    EXPECT_NE(rest(QStringLiteral("1:00"), false), rest(QStringLiteral("8:00"), false)) << "the check can see it";
    TextLine a(QStringLiteral("1111"), font, Qt::white), b(QStringLiteral("8888"), font, Qt::white);
    a.setMonospacedDigits(true);
    b.setMonospacedDigits(true);
    // The size hint has to use the same cells as the painting, or the layout around a figure would
    // still move as it changes.
    EXPECT_EQ(a.sizeHint().width(), b.sizeHint().width());
    // Other characters keep their own width.
    EXPECT_LT(tabularLayout(QStringLiteral("1 mi"), fm).width, tabularLayout(QStringLiteral("1 MM"), fm).width);

    // A score chip keeps its width as the score grows by a digit's worth.
    ButtonLabel small {QStringLiteral("111"), QStringLiteral("flag.checkered")};
    ButtonLabel big {QStringLiteral("888"), QStringLiteral("flag.checkered")};
    small.monospacedDigits = big.monospacedDigits = true;
    // The callbacks are empty because only the size matters here; "111" and "888" differ in
    // natural width, so equal hints come from the digit cells.
    EXPECT_EQ(ChipButton(small, false, {}).sizeHint(), ChipButton(big, false, {}).sizeHint());
}

TEST(TextLine, ChangedDigitsRollIntoPlaceAndTheTickerStopsAfterwards)
{
    const QFont font = NotchTheme::font(30, QFont::Bold);
    const auto make = [&](const QString &text) {
        auto line = std::make_unique<TextLine>(text, font, Qt::white);
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->resize(160, 44);
        return line;
    };
    // Digits that stay keep their place when the changed one is about as wide as before.
    ASSERT_LT(
        std::abs(QFontMetricsF(font).horizontalAdvance("3046") - QFontMetricsF(font).horizontalAdvance("3049")), 2);
    auto line = make("3046");
    line->setRoll(TextLine::Roll::up);
    line->show();
    // Runs out anything that showing the line may have started, so the next image is a still one.
    settle();
    const QImage before = render(*line);
    line->setText("3049");
    ASSERT_TRUE(line->isRolling());
    // A step this small stops partway through the roll; the image then has to differ from both the
    // old look and the final one.
    Anim::Ticker::instance().advance(0.05);
    const QImage mid = render(*line);
    // A fresh line that was never rolled serves as the reference for the finished look.
    const QImage finalLook = render(*make("3049"));
    EXPECT_NE(mid, before);
    EXPECT_NE(mid, finalLook);
    // Only the last digit moves: the digits that stay are drawn where they were.
    const int lastDigit = int(std::ceil(QFontMetricsF(font).horizontalAdvance("9"))) + 2;
    // Counts pixels left of that strip whose grey changed by more than 60. Small edge differences
    // stay under that, and fewer than 20 larger ones are tolerated.
    int moved = 0;
    for (int y = 0; y < mid.height(); ++y)
        for (int x = 0; x < mid.width() - lastDigit; ++x)
            moved += std::abs(qGray(mid.pixel(x, y)) - qGray(before.pixel(x, y))) > 60;
    EXPECT_LT(moved, 20) << "pixels changed left of the last digit";
    int lastMoved = 0;
    for (int y = 0; y < mid.height(); ++y)
        for (int x = mid.width() - lastDigit; x < mid.width(); ++x)
            lastMoved += std::abs(qGray(mid.pixel(x, y)) - qGray(before.pixel(x, y))) > 60;
    EXPECT_GT(lastMoved, 20) << "the last digit rolls";
    Anim::Ticker::instance().advance(3);
    EXPECT_FALSE(line->isRolling());
    // Exact equality with the fresh line: a finished roll may leave no offset or half-faded digit
    // behind.
    EXPECT_EQ(render(*line), finalLook);

    // Without a roll, or while hidden, a new text just shows.
    auto plain = make("7");
    plain->show();
    // No roll was ever set on this line, so being visible is not enough to start one.
    plain->setText("8");
    EXPECT_FALSE(plain->isRolling());
    line->hide();
    // This line still has its roll set and rolled before; being hidden is the one thing that stops
    // it now.
    line->setText("3050");
    EXPECT_FALSE(line->isRolling());
}

// A line shaped once must paint exactly what drawText paints each time, or caching it would
// change the screen.
TEST(ShapedLine, DrawsPixelForPixelWhatDrawTextDraws)
{
    // Texts that shaping could treat differently from drawText: a tab, an ampersand, a line break,
    // blanks at both ends, right-to-left and mixed scripts, and an empty string.
    const char *const texts[] = {"Jot something. It saves as you type.", "100%", "a\ttab", "Tom & Jerry", "two\nlines",
        " lead and trail  ", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", "mixed \u05e2\u05d1 text", ""};
    const int alignments[] = {Qt::AlignLeft | Qt::AlignTop, Qt::AlignLeft | Qt::AlignVCenter,
        Qt::AlignRight | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignBottom};
    int compared = 0;
    for (const double size : {9.0, 13.0, 24.0}) {
        for (const bool strike : {false, true}) {
            for (const double width : {150.0, 40.5}) { // the narrow one clips
                for (const double ratio : {1.0, 2.0}) {
                    QFont font = NotchTheme::font(size, QFont::DemiBold);
                    font.setStrikeOut(strike);
                    for (const int alignment : alignments) {
                        for (const char *text : texts) {
                            const QString s = QString::fromUtf8(text);
                            const QRectF box(3, 2, width, 31);
                            // 160 x 40 logical pixels times the ratio, so 320 x 80 at 2.0. With
                            // the device ratio set, both painters go on using logical coordinates.
                            QImage drawn(int(160 * ratio), int(40 * ratio), QImage::Format_ARGB32_Premultiplied);
                            drawn.setDevicePixelRatio(ratio);
                            drawn.fill(Qt::black);
                            // Copied after the ratio and the fill are set, so both painters start
                            // from identical images.
                            QImage shaped = drawn;
                            {
                                QPainter p(&drawn);
                                p.setFont(font);
                                p.setPen(QColor(220, 220, 220));
                                // Qt::TextSingleLine makes drawText treat the line break in one of
                                // the texts as a space, so both sides draw a single line.
                                p.drawText(box, alignment | Qt::TextSingleLine, s);
                            }
                            {
                                QPainter p(&shaped);
                                p.setPen(QColor(220, 220, 220));
                                ShapedLine line;
                                line.set(s, font, &shaped);
                                line.draw(p, box, Qt::Alignment(alignment));
                            }
                            ++compared;
                            // Stops at the first mismatch, because one fault would repeat over
                            // many combinations; the message names the one that failed.
                            ASSERT_TRUE(drawn == shaped)
                                << "'" << text << "' at " << size << " pt, strike " << strike << ", width " << width
                                << ", ratio " << ratio << ", alignment " << std::hex << alignment;
                        }
                    }
                }
            }
        }
    }
    // 3 sizes, 2 strike states, 2 widths, 2 ratios, 5 alignments and 9 texts make 1080
    // comparisons. Adding a value to any list means changing its factor here.
    EXPECT_EQ(compared, 3 * 2 * 2 * 2 * 5 * 9);
}

// TextLine keeps what it draws between paints: after any change it must draw what a fresh line
// in the new state draws.
TEST(TextLine, DrawsItsNewStateAfterEveryChange)
{
    const QString longText = QStringLiteral("A long line that needs cutting or shrinking or wrapping over lines");
    const QFont font = NotchTheme::body();
    struct Change
    {
        // Also compared by value further down to prepare the fresh line, so renaming a case means
        // changing it in both places.
        const char *what;
        std::function<void(TextLine &)> apply;
    };
    const Change changes[] = {
        {"text", [](TextLine &t) { t.setText(QStringLiteral("Short")); }},
        {"width", [](TextLine &t) { t.resize(90, t.height()); }},
        {"lines",
            [](TextLine &t) {
                t.setMaxLines(3);
                // Sets the height for the new line count; at the old 18 px the additional lines
                // would have no room of their own.
                t.resize(t.width(), t.heightForWidth(t.width()));
            }},
        {"strike", [](TextLine &t) { t.setStrikeThrough(true); }},
        {"scale", [](TextLine &t) { t.setMinimumScale(0.6); }},
        {"alignment", [](TextLine &t) { t.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }},
        {"colour", [](TextLine &t) { t.setColor(NotchTheme::orange()); }},
    };
    for (const Change &change : changes) {
        TextLine line(longText, font, NotchTheme::label());
        line.resize(200, 18);
        (void)render(line); // paints, keeping what it drew
        change.apply(line);
        // Text, font and colour are read back from the changed line. The strike has no branch
        // below, so it is expected to arrive through textFont().
        TextLine fresh(line.text(), line.textFont(), line.color());
        fresh.setMaxLines(change.what == std::string_view("lines") ? 3 : 1);
        if (change.what == std::string_view("scale"))
            fresh.setMinimumScale(0.6);
        if (change.what == std::string_view("alignment"))
            fresh.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Both lines need the same size, since the width decides where the text is cut and the
        // images are compared whole.
        fresh.resize(line.size());
        EXPECT_TRUE(render(line) == render(fresh)) << change.what;
        EXPECT_EQ(line.shownLines(), fresh.shownLines()) << change.what;
    }
}

TEST(TextLine, ANewTextMovesTheLayoutOnlyWhenTheLineAsksForOtherRoom)
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *figure = new TextLine(QStringLiteral("12 GB"), NotchTheme::font(13), NotchTheme::label());
    // With Ignored the layout disregards the figure's size hint, so its width comes from its
    // stretch factor and not from its text.
    figure->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *name = new TextLine(QStringLiteral("cpu"), NotchTheme::font(13), NotchTheme::label());
    layout->addWidget(figure, 1);
    layout->addWidget(name);
    layout->addStretch(1);
    row.resize(300, 30);
    row.show();
    QApplication::processEvents();
    const QRect figureBox = figure->geometry();
    const QRect nameBox = name->geometry();

    // The figure's width is the layout's to give: a longer figure keeps its box and is cut there.
    figure->setText(QStringLiteral("123,456,789,012,345 GB of 999,999,999,999,999 GB"));
    // A layout reacts to a changed hint through posted events, so an unwanted move would show up
    // only after they are processed.
    QApplication::processEvents();
    EXPECT_EQ(figure->geometry(), figureBox);
    EXPECT_EQ(name->geometry(), nameBox);
    ASSERT_EQ(figure->shownLines().size(), 1);
    EXPECT_TRUE(figure->shownLines().first().endsWith(QChar(0x2026)));

    // A line sized by its text gets the room of its new text.
    name->setText(QStringLiteral("cpu and memory"));
    QApplication::processEvents();
    EXPECT_GT(name->width(), nameBox.width());
    EXPECT_EQ(name->shownLines(), QStringList {QStringLiteral("cpu and memory")});
}

// A page check reads which widgets drew a text cut: each widget notes it as it paints, by part,
// and only when something was left out.
TEST(LayoutMarks, AWidgetNotesTheTextsItDrewCutAndOnlyThose)
{
    TextLine line(QStringLiteral("A line much too long for its place"), NotchTheme::body(), NotchTheme::label());
    line.resize(line.sizeHint());
    render(line);
    EXPECT_TRUE(LayoutMarks::elidedParts(&line).isEmpty());
    // Narrower but just as high, so only the width can be the cause of the cut.
    line.resize(60, line.height());
    render(line);
    EXPECT_EQ(LayoutMarks::elidedParts(&line), QStringList {LayoutMarks::kText});
    // Removes the note by hand, so the following paint at full width has to show that it does not
    // put it back.
    LayoutMarks::clearElided(&line);
    line.resize(line.sizeHint());
    render(line);
    EXPECT_TRUE(LayoutMarks::elidedParts(&line).isEmpty()) << "a cleared mark comes back only with a new cut";

    // A wrapping line that runs out of lines is cut too.
    TextLine wrapping(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"),
        NotchTheme::body(), NotchTheme::label());
    wrapping.setMaxLines(2);
    // The widget gets the full height for its two lines at this width, so what goes missing is due
    // to the line limit and not to a lack of height.
    wrapping.resize(80, wrapping.heightForWidth(80));
    render(wrapping);
    EXPECT_EQ(LayoutMarks::elidedParts(&wrapping), QStringList {LayoutMarks::kText});

    // A title and subtitle tell their lines apart; a view may allow one of them to be cut.
    TitleSubtitle pair(QStringLiteral("A meeting with a long title"), QStringLiteral("09:00"));
    pair.resize(90, pair.sizeHint().height());
    render(pair);
    // "09:00" fits into 90 px and the long title does not, so only the title's part is noted.
    EXPECT_EQ(LayoutMarks::elidedParts(&pair), QStringList {TitleSubtitle::kTitlePart});
    // The permission belongs to this widget and to the named part; the subtitle stays covered by
    // the check.
    LayoutMarks::allowElision(&pair, {TitleSubtitle::kTitlePart});
    EXPECT_TRUE(LayoutMarks::mayElide(&pair, TitleSubtitle::kTitlePart));
    EXPECT_FALSE(LayoutMarks::mayElide(&pair, TitleSubtitle::kSubtitlePart));
    LayoutMarks::allowElision(&pair);
    EXPECT_TRUE(LayoutMarks::mayElide(&pair, TitleSubtitle::kSubtitlePart)) << "no parts named: all of them";

    // Symbols do not give way: a layout keeps a symbol button whole, and one squeezed anyway
    // says it was drawn cut. A text button still gives way with "…".
    PressableButton arrow({QString(), QStringLiteral("chevron.left")}, NotchTheme::font(11, QFont::Bold),
        NotchTheme::secondaryLabel(), {});
    EXPECT_EQ(arrow.minimumSizeHint(), arrow.sizeHint());
    // resize() does not heed the minimum size hint as a layout would, so it can force the arrow
    // down to 3 px.
    arrow.resize(3, arrow.sizeHint().height());
    render(arrow);
    EXPECT_EQ(LayoutMarks::elidedParts(&arrow), QStringList {QStringLiteral("symbol")});
    PressableButton worded({QStringLiteral("Skip"), QStringLiteral("forward.fill")}, NotchTheme::title(),
        NotchTheme::secondaryLabel(), {});
    // A minimum below the full hint is what lets a layout squeeze the button and cut its text.
    EXPECT_LT(worded.minimumSizeHint().width(), worded.sizeHint().width());

    // Painted into an image, not a widget, nothing is noted and the text is still cut.
    QImage image(50, 20, QImage::Format_ARGB32_Premultiplied);
    // 30 is the room for the text, whatever the width of the image; the cut follows this argument
    // and not the 50 px.
    const QString shown = LayoutMarks::elided(
        &image, QStringLiteral("A long text"), QFontMetricsF(NotchTheme::body()), Qt::ElideRight, 30);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}
