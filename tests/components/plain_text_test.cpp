#include "components/buttons.h"
#include "components/plain_text.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// The label Qt shows a tool tip in, while one is up.
QLabel *shownTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

int inkWidth(QWidget *w)
{
    const QImage image = w->grab().toImage();
    const QColor ground = image.pixelColor(0, 0);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != ground) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : int((right - left + 1) / w->devicePixelRatioF());
}

// A player, a tray item or a file may be called anything: its name in a tool tip is drawn as
// written, not as markup.
TEST(PlainText, ToolTipsShowNamesFromOutsideAsWritten)
{
    CircleIconButton button(
        {.systemName = QStringLiteral("play.fill"), .size = 24, .tint = {}, .fill = {}, .help = {}}, [] {});
    button.resize(24, 24);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    const QStringList names = {QStringLiteral("Open <b>Loud</b> & <a href=\"https://example.com\">player</a>"),
        QStringLiteral("Open plain player")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        button.setToolTip(name);
        EXPECT_EQ(button.toolTip(), name) << "the widget keeps the name itself";
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button.mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(&button, &help);
        QLabel *tip = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = shownTip()) != nullptr; }, 5000));
        EXPECT_FALSE(tip->openExternalLinks());
        // The text laid out in the tip is the name, every character of it: markup would have
        // laid out only "Open Loud & player", with a live link.
        QTextDocument shown;
        if (tip->textFormat() == Qt::PlainText || !Qt::mightBeRichText(tip->text()))
            shown.setPlainText(tip->text());
        else
            shown.setHtml(tip->text());
        EXPECT_EQ(shown.toPlainText(), name);
        EXPECT_GT(inkWidth(tip), 0);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownTip() == nullptr; }, 5000));
    }
}

TEST(PlainText, LabelsShowTheirTextAsWritten)
{
    QLabel label;
    label.setOpenExternalLinks(true);
    PlainText::makePlain(&label);
    label.setText(QStringLiteral("<a href=\"https://example.com\"><b>GO</b></a>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_FALSE(label.openExternalLinks());
    label.adjustSize();
    EXPECT_GE(inkWidth(&label), label.fontMetrics().horizontalAdvance(label.text()) * 9 / 10);
}

} // namespace
