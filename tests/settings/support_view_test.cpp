/*
 * Drives the support form as a user would: it picks a category, types, triggers Continue and looks
 * at what the form shows and what reached the fake opener. The fixture builds a fresh view for
 * each test around that opener and a NotchState, through which the view publishes its subtitle and
 * Continue button. The opener records each call and can fail at once or report a failure later
 * through its signal, so no browser or mail program starts.
 */
#include "components/animation.h"
#include "components/buttons.h"
#include "components/text_line.h"
#include "core/notch_state.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "settings/mailto_link.h"
#include "settings/support_form.h"
#include "settings/ui/support_view.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class SupportViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The switch is global, so it is set before the view exists and TearDown sets it back
        // after the view is gone. The tests read opacity and visibility straight after a change
        // and need the final values.
        Anim::setDisabled(true);
        view = std::make_unique<SupportView>(
            SupportView::Services {
                opener, QStringLiteral("Debian GNU/Linux 12 (bookworm), Linux 6.1.0"), QStringLiteral("0.1.0")},
            state);
        view->resize(680, 260);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        Anim::setDisabled(false);
    }
    [[nodiscard]] double continueOpacity() const
    {
        // The cast is unchecked: it relies on the button carrying a QGraphicsOpacityEffect.
        return static_cast<QGraphicsOpacityEffect *>(view->continueButton()->graphicsEffect())->opacity();
    }

    FakeDesktopOpener opener;
    NotchState state;
    std::unique_ptr<SupportView> view;
};

TEST_F(SupportViewTest, HeaderCarriesContinueAndTheSubtitle)
{
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("We read every message"));
    EXPECT_EQ(state.headerActions(), view->continueButton());
    EXPECT_EQ(view->category(), SupportForm::Category::feedback);
    // The editor has the keyboard as soon as the form shows.
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Qt reports no focus widget until one of the application's windows is active, hence the wait
    // before this.
    EXPECT_EQ(QApplication::focusWidget(), view->editor());
    EXPECT_TRUE(view->editor()->hasFocus());
}

TEST_F(SupportViewTest, ContinueNeedsWordsForMailButNotForPages)
{
    using C = SupportForm::Category;
    // Spaces, newlines and tabs count as no text for the mail categories, while help and review
    // open a page and need none.
    const std::tuple<C, QString, bool> cases[] = {
        {C::feedback, QString(), false},
        {C::feedback, QStringLiteral("  \n\t "), false},
        {C::feature, QStringLiteral("\n"), false},
        {C::bug, QStringLiteral("x"), true},
        {C::help, QString(), true},
        {C::review, QString(), true},
    };
    for (const auto &[category, text, enabled] : cases) {
        // One view serves all rows, so each row sets both the category and the text; a text left
        // from the row before would change the result.
        view->setCategory(category);
        view->editor()->setPlainText(text);
        EXPECT_EQ(view->continueButton()->isEnabled(), enabled) << qPrintable(text);
        EXPECT_DOUBLE_EQ(continueOpacity(), enabled ? 1.0 : 0.45);
    }
}

TEST_F(SupportViewTest, PlaceholderIsTheCategoryBlurbWhileTheTextIsEmpty)
{
    auto *placeholder = view->findChild<TextLine *>(QStringLiteral("supportPlaceholder"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(view->placeholderVisible());
    view->setCategory(SupportForm::Category::bug);
    EXPECT_EQ(placeholder->text(), SupportForm::info(SupportForm::Category::bug).blurb);
    // One space is enough to hide the blurb, although it would not enable Continue: the
    // placeholder goes by whether the editor is empty, not by whether there are words in it.
    QTest::keyClick(view->editor(), Qt::Key_Space);
    QApplication::processEvents(); // the typed key lands
    EXPECT_FALSE(view->placeholderVisible());
    view->editor()->clear();
    EXPECT_TRUE(view->placeholderVisible());
    // The blurb lies inside the field, clear of the microphone at the bottom.
    EXPECT_GE(placeholder->geometry().left(), 15);
    EXPECT_LE(placeholder->geometry().bottom(), placeholder->parentWidget()->height() - 30);
}

TEST_F(SupportViewTest, PagesOpenTheSiteAndMailOpensAnEncodedMailto)
{
    view->setCategory(SupportForm::Category::help);
    view->editor()->setPlainText(QStringLiteral("a&b"));
    view->continueButton()->trigger();
    ASSERT_EQ(opener.calls().size(), 1);
    EXPECT_EQ(opener.calls().first().arguments.first(), QStringLiteral("https://velmora.app/#faq"));

    // Forgets the page just opened, so the count of one and first() below speak of the mail alone.
    opener.clear();
    view->setCategory(SupportForm::Category::bug);
    // The blank lines around the text are dropped, so the body starts at a%26b. The é becomes its
    // two UTF-8 bytes, %C3%A9, and the space becomes %20 rather than a plus sign.
    view->editor()->setPlainText(QStringLiteral("\n\na&b=c é\n\n"));
    view->continueButton()->trigger();
    ASSERT_EQ(opener.calls().size(), 1);
    const QString link = QString::fromUtf8(QUrl(opener.calls().first().arguments.first()).toEncoded());
    EXPECT_TRUE(link.startsWith(QStringLiteral(
        "mailto:support@velmora.app?subject=Bug%20Report%20-%20Velmora&body=a%26b%3Dc%20%C3%A9%0A%0A%E2%80%94%0A")))
        << qPrintable(link);
    // Nothing changes in the form.
    EXPECT_EQ(view->category(), SupportForm::Category::bug);
    EXPECT_FALSE(view->editor()->toPlainText().isEmpty());
}

TEST_F(SupportViewTest, AMessageTooLongForAMailLinkIsCutAndTheFormSaysSoBeforeContinue)
{
    view->setCategory(SupportForm::Category::feedback);
    view->editor()->setPlainText(QStringLiteral("Short and sweet."));
    EXPECT_FALSE(view->noteLine()->isVisible());

    // Each of these characters takes three UTF-8 bytes and so nine characters once
    // percent-encoded: 14,500 of them make 130,500, far beyond the 2000 allowed for the whole
    // link.
    view->editor()->setPlainText(QString(14'500, QChar(0x65E5)));
    QApplication::processEvents();
    ASSERT_TRUE(view->noteLine()->isVisible());
    EXPECT_TRUE(
        view->noteLine()->text().startsWith(QStringLiteral("Too long for a mail link: the mail takes the first ")));
    // Said on screen in full, under the field and above the footer.
    const QStringList lines = view->noteLine()->shownLines();
    EXPECT_FALSE(lines.isEmpty());
    // U+2026 is the ellipsis, which would show that the line had been shortened to fit.
    EXPECT_FALSE(lines.join(QString()).contains(QChar(0x2026))) << "the note itself is not cut";
    EXPECT_GT(view->noteLine()->height(), 0);
    EXPECT_GE(view->noteLine()->y(), view->editor()->parentWidget()->geometry().bottom());

    view->continueButton()->trigger();
    ASSERT_EQ(opener.calls().size(), 1);
    // The limit is measured on the encoded link, headers included, not on the typed text.
    EXPECT_LE(QUrl(opener.calls().first().arguments.first()).toEncoded().size(), 2000);

    // A page opens whatever the text's length.
    view->setCategory(SupportForm::Category::help);
    EXPECT_FALSE(view->noteLine()->isVisible());
}

TEST_F(SupportViewTest, NothingToOpenTheMailIsSaidInTheForm)
{
    view->setCategory(SupportForm::Category::bug);
    view->editor()->setPlainText(QStringLiteral("It crashed."));
    // Makes the opener fail during the call itself, so the note is there as soon as trigger
    // returns.
    opener.setFailure(QStringLiteral("desktop: cannot start xdg-open to open a mail link of 120 bytes"));
    view->continueButton()->trigger();
    ASSERT_TRUE(view->noteLine()->isVisible());
    EXPECT_EQ(view->noteLine()->text(), QStringLiteral("No mail program could take the mail."));
    // Typing on clears it.
    opener.setFailure(QString());
    view->editor()->appendPlainText(QStringLiteral(" Twice."));
    EXPECT_FALSE(view->noteLine()->isVisible());

    // The desktop's opener may learn only later that nothing handles mail links.
    view->continueButton()->trigger();
    EXPECT_FALSE(view->noteLine()->isVisible());
    // Here the call had succeeded and the failure comes afterwards by signal; the form must still
    // tie it to the mail it has just sent.
    emit opener.failed(QStringLiteral("desktop: no application opens a mail link of 120 bytes"));
    ASSERT_TRUE(view->noteLine()->isVisible());
    EXPECT_EQ(view->noteLine()->text(), QStringLiteral("No mail program could take the mail."));
    // A failure of something else, later, is not this mail's.
    view->editor()->appendPlainText(QStringLiteral(" Thrice."));
    // The text has changed since the click and the message names a path, not a mail link. The
    // check covers the two together and does not tell which one keeps the note away.
    emit opener.failed(QStringLiteral("desktop: no application opens /home/ada/notes"));
    EXPECT_FALSE(view->noteLine()->isVisible());
}

TEST_F(SupportViewTest, ChosenCategoryIsDrawnInBlue)
{
    view->setCategory(SupportForm::Category::review);
    QApplication::processEvents();
    // Rows are told apart by their pixels: each is drawn to an image and searched for one clearly
    // blue point, and only the row named review may have one.
    for (QWidget *row : view->rows()) {
        const QImage image = row->grab().toImage();
        bool blue = false;
        for (int x = 0; x < image.width() && !blue; ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Low red is what rules out white and grey, where red equals blue: a pixel of 200,
                // 200, 200 passes the blue test and fails the red one.
                if (c.blue() > 180 && c.red() < 120)
                    blue = true;
            }
        EXPECT_EQ(blue, row->objectName() == QStringLiteral("review")) << qPrintable(row->objectName());
    }
    // Rows are chosen by a click.
    QTest::mouseClick(view->rows().at(4), Qt::LeftButton);
    // Rows follow the category list, so index 4 is the fifth and last, the bug report.
    EXPECT_EQ(view->category(), SupportForm::Category::bug);
}

} // namespace
