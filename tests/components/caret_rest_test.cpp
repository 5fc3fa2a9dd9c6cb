#include "components/caret_rest.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kRestMs = 150;
constexpr int kFlashMs = 120; // a blink every 60 ms, so a few fit in a short wait

// Paint events a widget receives.
class PaintCount : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Editor
{
    const char *name;
    std::function<QWidget *()> make;
};

class CaretRestTest : public ::testing::TestWithParam<Editor>
{
protected:
    void SetUp() override
    {
        QGuiApplication::styleHints()->setCursorFlashTime(kFlashMs);
        window.resize(320, 120);
        editor = GetParam().make();
        editor->setParent(&window);
        editor->setGeometry(10, 10, 300, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        rest = std::make_unique<CaretRest>(kRestMs);
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        // The blinking repaints the editor itself or, for a scroll area, its viewport.
        auto *area = qobject_cast<QAbstractScrollArea *>(editor);
        painted = area ? area->viewport() : editor;
        painted->installEventFilter(&count);
    }
    void TearDown() override
    {
        rest.reset();
        QGuiApplication::styleHints()->setCursorFlashTime(kFlashMs);
    }

    // Repaints over a few blink periods.
    int paintsOver(int flashPeriods)
    {
        QApplication::processEvents();
        count.paints = 0;
        // The caret turns on or off twice a period.
        EXPECT_TRUE(testenv::passTimerPeriods(kFlashMs / 2, 2 * flashPeriods));
        return count.paints;
    }

    // Whether the caret shows: some pixel of the caret's column, away from any text, is not the
    // background.
    bool caretShows()
    {
        QApplication::processEvents();
        const QImage shot = editor->grab().toImage();
        const QPoint at = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        const QRgb background = shot.pixel(shot.width() - 3, at.y());
        for (int x = at.x() - 2; x <= at.x() + 2; ++x) {
            if (shot.pixel(x, at.y()) != background)
                return true;
        }
        return false;
    }

    QWidget window;
    QWidget *editor = nullptr;
    QWidget *painted = nullptr;
    PaintCount count;
    std::unique_ptr<CaretRest> rest;
};

TEST_P(CaretRestTest, stopsBlinkingWithTheCaretShownAndBlinksAgainOnInput)
{
    EXPECT_FALSE(rest->isResting());
    EXPECT_GT(paintsOver(4), 0);

    // Quiet for the rest period: the caret stays on and nothing repaints any more.
    QTRY_VERIFY(rest->isResting());
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    EXPECT_TRUE(caretShows());
    EXPECT_EQ(paintsOver(4), 0);

    // A key brings the blinking back, with the desktop's period, and the rest comes again.
    QTest::keyClick(editor, Qt::Key_A);
    EXPECT_FALSE(rest->isResting());
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), kFlashMs);
    EXPECT_GT(paintsOver(4), 0);
    QTRY_VERIFY(rest->isResting());
    EXPECT_TRUE(caretShows());
}

TEST_P(CaretRestTest, aClickOrAFocusChangeWakesItToo)
{
    QTRY_VERIFY(rest->isResting());
    QTest::mouseClick(painted, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(rest->isResting());

    QTRY_VERIFY(rest->isResting());
    editor->clearFocus();
    editor->setFocus();
    EXPECT_FALSE(rest->isResting());
    EXPECT_GT(paintsOver(4), 0);
}

INSTANTIATE_TEST_SUITE_P(Editors, CaretRestTest,
    ::testing::Values(Editor {"line", [] { return static_cast<QWidget *>(new QLineEdit); }},
        Editor {"plain", [] { return static_cast<QWidget *>(new QPlainTextEdit); }},
        Editor {"rich", [] { return static_cast<QWidget *>(new QTextEdit); }}),
    [](const ::testing::TestParamInfo<Editor> &param) { return std::string(param.param.name); });

TEST(CaretRest, leavesASteadyCaretSettingAloneAndGivesTheFlashTimeBackWhenItGoes)
{
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    {
        CaretRest rest(10);
        ASSERT_TRUE(testenv::passTimerPeriods(10, 3));
        EXPECT_FALSE(rest.isResting());
    }
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);

    QGuiApplication::styleHints()->setCursorFlashTime(kFlashMs);
    {
        CaretRest rest(10);
        QTRY_VERIFY(rest.isResting());
    }
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), kFlashMs);
}

} // namespace
