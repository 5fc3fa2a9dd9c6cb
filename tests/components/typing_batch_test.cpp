#include "components/typing_batch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void postKey(QWidget *to, int key, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, mods, text));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
}

class TypingBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.resize(300, 120);
        editor.setPlainText(QStringLiteral("start "));
        editor.moveCursor(QTextCursor::End);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.setFocus();
        QApplication::processEvents();
    }

    QPlainTextEdit editor;
    TypingBatch batch {&editor};
};

// Keys that arrive together change the document once: the paragraph is laid out once for all of
// them, not once per key.
TEST_F(TypingBatchTest, KeysThatArriveTogetherAreOneEditInTheirOrder)
{
    QSignalSpy changes(editor.document(), &QTextDocument::contentsChange);
    QSignalSpy texts(&editor, &QPlainTextEdit::textChanged);
    for (const QChar c : QStringLiteral("hello"))
        postKey(&editor, Qt::Key_A + (c.unicode() - 'a'), QString(c));
    QApplication::processEvents();
    EXPECT_TRUE(changes.isEmpty()) << "laid out once the keys that came together are in";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batch.isOpen(); }));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("start hello"));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(texts.size(), 1);
    EXPECT_EQ(editor.textCursor().position(), 11);
    // One step back undoes the burst.
    editor.undo();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("start "));
}

TEST_F(TypingBatchTest, OtherKeysAndClicksLandInOrderBetweenTheCharacters)
{
    struct Step
    {
        int key;
        QString text;
        Qt::KeyboardModifiers mods;
    };
    const QList<Step> steps = {
        {Qt::Key_A, QStringLiteral("a"), Qt::NoModifier},
        {Qt::Key_B, QStringLiteral("b"), Qt::NoModifier},
        {Qt::Key_Backspace, QStringLiteral("\b"), Qt::NoModifier},
        {Qt::Key_C, QStringLiteral("c"), Qt::NoModifier},
        {Qt::Key_Left, QString(), Qt::NoModifier},
        {Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier},
        {Qt::Key_D, QStringLiteral("d"), Qt::NoModifier},
        {Qt::Key_Home, QString(), Qt::ControlModifier},
        {Qt::Key_E, QStringLiteral("e"), Qt::NoModifier},
    };
    for (const Step &s : steps)
        postKey(&editor, s.key, s.text, s.mods);
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batch.isOpen(); }));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("estart a\ndc"));

    // A click while a batch is open ends it first: the cursor goes where the click says, in
    // text that is laid out.
    editor.setPlainText(QStringLiteral("line one"));
    editor.moveCursor(QTextCursor::End);
    postKey(&editor, Qt::Key_X, QStringLiteral("x"));
    QCoreApplication::postEvent(editor.viewport(),
        new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 5), editor.viewport()->mapToGlobal(QPointF(1, 5)),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(editor.viewport(),
        new QMouseEvent(QEvent::MouseButtonRelease, QPointF(1, 5), editor.viewport()->mapToGlobal(QPointF(1, 5)),
            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    postKey(&editor, Qt::Key_Y, QStringLiteral("y"));
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batch.isOpen(); }));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("yline onex"));
}

} // namespace
