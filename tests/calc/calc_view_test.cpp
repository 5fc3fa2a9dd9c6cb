/*
 * Drives a real CalcView through its field, chips and buttons and checks what it shows, keeps and
 * copies. Time comes from a ManualClock, so a typed line is evaluated when the test advances the
 * clock by the debounce, while Return evaluates without that wait. A kept line then reaches the
 * history, the saved calcHistory value and ans. The fixture's rates answer at once; a second
 * provider holds its answers back so that late arrivals can be tested. The last tests render the
 * page to PNG files and check how the chips wrap.
 */
#include "calc/calc_session.h"
#include "calc/rates.h"
#include "calc/ui/calc_view.h"
#include "calc/ui/calc_widgets.h"
#include "components/buttons.h"
#include "components/notch_theme.h"
#include "core/notch_state.h"
#include "platform/clipboard/fake_clipboard.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "support/test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Parsed on the first call and shared from then on. The parse result is dereferenced directly, so
// the literal has to stay a valid table.
const RatesTable &fixtureRates()
{
    static const RatesTable table
        = *RatesTable::parse(R"({"date":"2024-12-05","rates":{"EUR":0.95,"GBP":0.79,"INR":83.12}})");
    return table;
}

// The view gets the fixture's own clock, defaults and state, which lets a test move time by hand
// and look at what the page wrote. A test that needs a second page can build it from the same
// objects.
class CalcViewTest : public ::testing::Test
{
protected:
    // Copies reach the display's clipboard, where the test reads them.
    SystemClipboard clipboard;
    void SetUp() override
    {
        view = std::make_unique<CalcView>(state, defaults, rates, clock, clipboard);
        view->resize(880, 250);
        view->show();
        QApplication::setActiveWindow(view.get());
    }
    // Destroys the page while the objects it was given still exist. After a test that has already
    // reset the view this does nothing.
    void TearDown() override { view.reset(); }

    // Types at the cursor without clearing, so a test has to empty the field first if it still
    // holds text. Advancing by the full debounce means the result can be read as soon as this
    // returns.
    void typeLine(const QString &text)
    {
        QTest::keyClicks(view->field(), text);
        clock.advance(CalcSession::debounceMs);
    }
    void pressReturn() { QTest::keyClick(view->field(), Qt::Key_Return); }

    // These are declared before the view, so they are destroyed after it even without TearDown.
    NotchState state;
    MemoryDefaultsStore defaults;
    FixedRateProvider rates {fixtureRates()};
    ManualClock clock;
    std::unique_ptr<CalcView> view;
};

TEST_F(CalcViewTest, AFreshPageShowsTheHintAndAnEmptyHistory)
{
    EXPECT_EQ(view->shownResult(), QString());
    EXPECT_EQ(view->shownCaption(), CalcSession::hint);
    EXPECT_TRUE(view->showsEmptyHistory());
    EXPECT_EQ(view->shownAnswer(), QString());
    EXPECT_FALSE(view->canCopy());
    EXPECT_FALSE(view->clearHistoryButton()->isEnabled());
    EXPECT_EQ(view->field()->placeholderText(), CalcView::placeholder);
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Maths, units, currency"));
    EXPECT_EQ(state.headerActions(), view->clearHistoryButton());
    // The header holds a pointer to a button of this page, so hiding the page has to take it back
    // out.
    view->hide();
    EXPECT_EQ(state.headerActions(), nullptr);
}

TEST_F(CalcViewTest, ResultsAppearAfterThePauseAndShowEllipsisMeanwhile)
{
    QTest::keyClicks(view->field(), QStringLiteral("24*7"));
    // The clock has not moved since the typing and there is no earlier result to keep, so the
    // ellipsis stands in.
    EXPECT_EQ(view->shownResult(), QStringLiteral("…"));
    clock.advance(CalcSession::debounceMs);
    EXPECT_EQ(view->shownResult(), QStringLiteral("168"));
    EXPECT_TRUE(view->canCopy());
    // Plain arithmetic has nothing to explain: the caption becomes a single space, neither the
    // hint nor an empty string.
    EXPECT_EQ(view->shownCaption(), QStringLiteral(" "));

    // Typing on keeps the old result until the new one is ready.
    QTest::keyClicks(view->field(), QStringLiteral("+2"));
    EXPECT_EQ(view->shownResult(), QStringLiteral("168"));
    clock.advance(CalcSession::debounceMs);
    EXPECT_EQ(view->shownResult(), QStringLiteral("170"));

    view->field()->clear();
    QTest::keyClicks(view->field(), QStringLiteral("10 km in mi"));
    clock.advance(CalcSession::debounceMs);
    EXPECT_EQ(view->shownResult(), QStringLiteral("6.213712 mi"));
    // The caption's factor is rounded for display, but the result is not computed from it: 10 ×
    // 0.621371 would give 6.21371, while the fuller factor 0.62137119 gives 6.213712.
    EXPECT_EQ(view->shownCaption(), QStringLiteral("10 km · 1 km = 0.621371 mi"));
}

// Return stores the line without its outer spaces, empties the field and brings back the hint. The
// result moves to ans, so the next line can use it: 168 / 2 = 84.
TEST_F(CalcViewTest, ReturnKeepsTheTrimmedLineAndOffersAns)
{
    typeLine(QStringLiteral("  24*7  "));
    pressReturn();
    ASSERT_EQ(view->historyRows().size(), 1);
    EXPECT_EQ(view->historyRows()[0]->entry().expression, QStringLiteral("24*7"));
    EXPECT_EQ(view->historyRows()[0]->entry().display, QStringLiteral("168"));
    EXPECT_EQ(view->field()->text(), QString());
    EXPECT_EQ(view->shownResult(), QString());
    EXPECT_EQ(view->shownCaption(), CalcSession::hint);
    EXPECT_EQ(view->shownAnswer(), QStringLiteral("ans = 168"));
    EXPECT_FALSE(view->showsEmptyHistory());
    EXPECT_TRUE(view->clearHistoryButton()->isEnabled());

    typeLine(QStringLiteral("ans/2"));
    EXPECT_EQ(view->shownResult(), QStringLiteral("84"));
}

TEST_F(CalcViewTest, ErrorsAndBlankLinesAreNotKept)
{
    typeLine(QStringLiteral("1/0"));
    pressReturn();
    EXPECT_EQ(view->shownResult(), QStringLiteral("Division by zero"));
    EXPECT_EQ(view->shownCaption(), QStringLiteral("Division by zero"));
    // The failed line stays in the field, where it can be corrected.
    EXPECT_EQ(view->field()->text(), QStringLiteral("1/0"));
    EXPECT_TRUE(view->historyRows().isEmpty());
    EXPECT_FALSE(view->canCopy());

    view->field()->clear();
    typeLine(QStringLiteral("   "));
    EXPECT_EQ(view->shownResult(), QString());
    // Blank text still counts as typed: the caption is a space here, whereas the untouched page
    // shows the hint.
    EXPECT_EQ(view->shownCaption(), QStringLiteral(" "));
    pressReturn();
    EXPECT_TRUE(view->historyRows().isEmpty());
    // Neither Return above kept anything, so the history key was not even created.
    EXPECT_FALSE(defaults.contains(QStringLiteral("calcHistory")));
}

TEST_F(CalcViewTest, AChipFillsTheFieldAndSelectsItsNumber)
{
    ChipButton *percentOf = view->chips().last();
    EXPECT_EQ(percentOf->label().text, QStringLiteral("% of"));
    percentOf->trigger();
    EXPECT_EQ(view->field()->text(), QStringLiteral("20% of 150"));
    // The number is left selected so that the next keystroke replaces it and the rest of the
    // example stays.
    EXPECT_EQ(view->field()->selectedText(), QStringLiteral("20"));
    clock.advance(CalcSession::debounceMs);
    EXPECT_EQ(view->shownResult(), QStringLiteral("30"));
    // Typing replaces the selected example number only.
    QTest::keyClicks(view->field(), QStringLiteral("50"));
    EXPECT_EQ(view->field()->text(), QStringLiteral("50% of 150"));

    view->chips().first()->trigger();
    EXPECT_EQ(view->field()->selectedText(), QStringLiteral("100"));
    clock.advance(CalcSession::debounceMs);
    // The fixture table has 83.12 INR to the dollar, so 100 gives 8,312.
    EXPECT_EQ(view->shownResult(), QStringLiteral("8,312 INR"));

    // The answer under the temperature chip reads in the symbols of the chip's label.
    ChipButton *temperature = view->chips()[4];
    // The chip is picked by position, so this label check fails first if the order of the chips
    // changes.
    EXPECT_EQ(temperature->label().text, QStringLiteral("°F → °C"));
    temperature->trigger();
    clock.advance(CalcSession::debounceMs);
    // (72 − 32) × 5 / 9 = 22.222222. The scales differ by an offset as well as a factor, so the
    // caption has no "1 x = y" part as it does for kilometres.
    EXPECT_EQ(view->shownResult(), QStringLiteral("22.222222 °C"));
    EXPECT_EQ(view->shownCaption(), QStringLiteral("72 °F"));
}

TEST_F(CalcViewTest, CopyPutsTheShownTextOnTheClipboardWithABriefCheckmark)
{
    typeLine(QStringLiteral("1234567*1"));
    view->copyResult();
    // The copied text is the displayed one, with its group separators.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1,234,567"));
    EXPECT_TRUE(view->showsCheckmark());
    // The two steps bracket the mark's life: still there after 1400 ms, gone at 1500 ms.
    clock.advance(1400);
    EXPECT_TRUE(view->showsCheckmark());
    clock.advance(100);
    EXPECT_FALSE(view->showsCheckmark());

    // Typing clears the mark at once.
    view->copyResult();
    QTest::keyClicks(view->field(), QStringLiteral("0"));
    EXPECT_FALSE(view->showsCheckmark());
}

TEST_F(CalcViewTest, HistoryRowsReuseAndCopyAndClearKeepsAns)
{
    typeLine(QStringLiteral("6*7"));
    pressReturn();
    typeLine(QStringLiteral("5 km in mi"));
    pressReturn();
    ASSERT_EQ(view->historyRows().size(), 2);
    // The newest entry comes first, so row 0 is the distance and row 1 is 6*7.
    EXPECT_EQ(view->historyRows()[0]->entry().display, QStringLiteral("3.106856 mi"));

    // The row's copy icon copies without touching the field.
    QGuiApplication::clipboard()->clear();
    view->historyRows()[1]->copyButton()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("42"));
    EXPECT_EQ(view->field()->text(), QString());

    // A click on the row puts its line back and evaluates it with the current ans.
    view->historyRows()[1]->trigger();
    EXPECT_EQ(view->field()->text(), QStringLiteral("6*7"));
    clock.advance(CalcSession::debounceMs);
    EXPECT_EQ(view->shownResult(), QStringLiteral("42"));

    view->clearHistoryButton()->trigger();
    EXPECT_TRUE(view->showsEmptyHistory());
    EXPECT_FALSE(view->clearHistoryButton()->isEnabled());
    // ans is still the last kept result, without its unit. Evaluating 6*7 again did not change it,
    // because Return was not pressed.
    EXPECT_EQ(view->shownAnswer(), QStringLiteral("ans = 3.106856"));
    // Clearing saves an empty list and leaves the key in place.
    EXPECT_EQ(defaults.value(QStringLiteral("calcHistory")).toString(), QStringLiteral("[]"));
}

TEST_F(CalcViewTest, KeptResultsAreThereAfterARestart)
{
    typeLine(QStringLiteral("24*7"));
    pressReturn();
    // The old page goes first, so the new one can know the entry only from the defaults they
    // share.
    view.reset();
    CalcView again(state, defaults, rates, clock, clipboard);
    ASSERT_EQ(again.historyRows().size(), 1);
    EXPECT_EQ(again.historyRows()[0]->entry().expression, QStringLiteral("24*7"));
    EXPECT_EQ(again.shownAnswer(), QString()) << "ans starts empty in a new page";
}

// Rates that answer only when the test says so.
class DeferredRates final : public RateProvider
{
public:
    // Queues the answer as a closure with its own copies of the two codes, because the caller's
    // references may be gone by the time the test runs it.
    void rate(const QString &from, const QString &to, Done done) override
    {
        pending.append([from, to, done = std::move(done)] { done(fixtureRates().rate(from, to)); });
    }
    // Unanswered queries, oldest first. Tests run one with takeFirst()(), which also removes it,
    // so size() counts those still waiting.
    QList<std::function<void()>> pending;
};

TEST(CalcViewStale, AnOlderAnswerArrivingLateIsDropped)
{
    NotchState state;
    MemoryDefaultsStore defaults;
    DeferredRates rates;
    ManualClock clock;
    FakeClipboard clipboard;
    CalcView view(state, defaults, rates, clock, clipboard);
    view.show();

    QTest::keyClicks(view.field(), QStringLiteral("100 usd in inr"));
    clock.advance(CalcSession::debounceMs);
    ASSERT_EQ(rates.pending.size(), 1);
    EXPECT_EQ(view.shownResult(), QStringLiteral("…"));

    view.field()->clear();
    QTest::keyClicks(view.field(), QStringLiteral("6*7"));
    clock.advance(CalcSession::debounceMs);
    EXPECT_EQ(view.shownResult(), QStringLiteral("42"));
    // Delivers the answer to the first line, 8,312 INR, after 6*7 has replaced it. The shown 42
    // must not change.
    rates.pending.takeFirst()();
    EXPECT_EQ(view.shownResult(), QStringLiteral("42"));

    // A keep that lands after new typing keeps its entry but leaves the new line alone.
    view.field()->clear();
    QTest::keyClicks(view.field(), QStringLiteral("100 usd in inr"));
    // Return is pressed before the debounce has passed, so the query now pending comes from the
    // keep itself.
    QTest::keyClick(view.field(), Qt::Key_Return);
    QTest::keyClicks(view.field(), QStringLiteral("+1"));
    // The clock has not moved since "+1" was typed, so the longer line has sent no query of its
    // own.
    ASSERT_EQ(rates.pending.size(), 1);
    rates.pending.takeFirst()();
    ASSERT_EQ(view.historyRows().size(), 1);
    EXPECT_EQ(view.historyRows()[0]->entry().display, QStringLiteral("8,312 INR"));
    // The field is not emptied while the keep waits for its rate, which is why "+1" was appended
    // to the old line. The late answer must not empty it either.
    EXPECT_EQ(view.field()->text(), QStringLiteral("100 usd in inr+1"));
    EXPECT_EQ(view.shownAnswer(), QStringLiteral("ans = 8,312"));
}

// Renders the page into a panel-like frame, for a look.
QImage renderInPanel(CalcView &view)
{
    const QSize page(880, 250);
    const int margin = 22;
    QImage image(page + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 0, image.height());
        fill.setColorAt(0, NotchTheme::panelTop());
        fill.setColorAt(1, NotchTheme::panelBottom());
        p.setBrush(fill);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(image.rect()), 24, 24);
    }
    view.resize(page);
    // With no system background, and with DrawChildren alone passed to render(), the gradient
    // stays visible behind the page.
    view.setAttribute(Qt::WA_NoSystemBackground);
    // Lets the layout react to the new size before the page is drawn.
    QApplication::processEvents();
    view.render(&image, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
    return image;
}

QString screenshotPath(const QString &name)
{
    // The environment variable overrides the test root. A folder that cannot be created shows up
    // later, when save() returns false.
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR", testenv::root());
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

// The page with a few results and the history, and the fresh page.
TEST_F(CalcViewTest, RendersScreenshots)
{
    ASSERT_TRUE(renderInPanel(*view).save(screenshotPath(QStringLiteral("calc-view-empty.png"))));
    // The area line comes last on purpose of the value below: ans is then 107.639104, and 15% of
    // it is 16.145866.
    for (const char *line : {"24*7", "20% of 150", "5 km in mi", "120 usd in inr", "10 m² in ft²"}) {
        view->field()->setText(QString());
        typeLine(QString::fromUtf8(line));
        pressReturn();
    }
    // Not followed by Return, so the picture has a live result above five kept rows.
    typeLine(QStringLiteral("15% of ans"));
    const QString path = screenshotPath(QStringLiteral("calc-view.png"));
    ASSERT_TRUE(renderInPanel(*view).save(path));
    EXPECT_EQ(view->historyRows().size(), 5);
    EXPECT_EQ(view->shownResult(), QStringLiteral("16.145866"));
    EXPECT_EQ(view->shownCaption(), QStringLiteral("15% of 107.639104"));

    view->field()->setText(QString());
    // A mass cannot be converted to a length, so this picture shows the page with an error.
    typeLine(QStringLiteral("5 kg in km"));
    ASSERT_TRUE(renderInPanel(*view).save(screenshotPath(QStringLiteral("calc-view-error.png"))));
    std::cout << "screenshots: " << path.toStdString() << std::endl;
}

} // namespace

// In the narrowest panel with a wide font the chips do not fit one line: they wrap, each whole
// (at its full width, not elided) and inside the page, none over another.
TEST_F(CalcViewTest, ChipsWrapWholeInANarrowPage)
{
    for (int width : {880, 700, 560, 420}) {
        SCOPED_TRACE(testing::Message() << "page " << width << " px");
        view->resize(width, 250);
        // The chips get their new places when the resize is processed, so their geometry is read
        // after this.
        QApplication::processEvents();
        const QList<ChipButton *> chips = view->chips();
        QList<QRect> placed;
        for (ChipButton *chip : chips) {
            // Mapped into the page's coordinates, so that chips can be compared with the page and
            // with one another.
            const QRect r(chip->mapTo(view.get(), QPoint()), chip->size());
            EXPECT_GE(r.width(), chip->sizeHint().width()) << chip->label().text.toStdString() << " is squeezed";
            EXPECT_TRUE(view->rect().contains(r)) << chip->label().text.toStdString() << " is cut by the page";
            // Comparing with the chips placed so far covers each pair once.
            for (const QRect &other : std::as_const(placed))
                EXPECT_FALSE(r.intersects(other)) << chip->label().text.toStdString() << " lies over another";
            placed << r;
        }
        // A hidden chip could still pass the geometry checks above.
        EXPECT_TRUE(chips.last()->isVisible());
    }
}
