/*
 * Checks the support form's rules without a widget: the list of categories and their raw values,
 * then whether Continue is enabled for a text and which address it opens. Each test walks a table
 * and calls the SupportForm functions directly, so no state carries over from one case to the
 * next.
 */
#include "settings/support_form.h"

#include <gtest/gtest.h>

namespace {

using SupportForm::Category;

TEST(SupportFormTest, CategoriesInListOrderWithTheirRawValues)
{
    QStringList titles;
    for (const auto &c : SupportForm::categories()) {
        titles.append(c.title);
        EXPECT_EQ(SupportForm::fromRawValue(c.rawValue), c.category);
        EXPECT_TRUE(c.blurb.endsWith(QChar(0x2026))) << c.rawValue.toStdString();
    }
    EXPECT_EQ(titles, (QStringList {"App help", "App review", "General Feedback", "Feature Request", "Bug Report"}));
    // A string that is no category's raw value gives nullopt, not the nearest category.
    EXPECT_EQ(SupportForm::fromRawValue(QStringLiteral("Bug")), std::nullopt);
}

TEST(SupportFormTest, ContinueRules)
{
    struct Case
    {
        Category category;
        QString text;
        bool enabled;
        QString target; // the start of the opened address
    };
    // In the bug case "a&b=c" must arrive as a%26b%3Dc, or the & would end the body field; a blank
    // line, a dash and the system's name follow.
    const QList<Case> cases = {
        {Category::help, "", true, "https://velmora.app/#faq"},
        {Category::review, "a&b", true, "https://velmora.app/"},
        {Category::feedback, " \n\t\n", false, "mailto:support@velmora.app?subject=General%20Feedback%20-%20Velmora"},
        {Category::feature, "more", true,
            "mailto:support@velmora.app?subject=Feature%20Request%20-%20Velmora&body=more%0A"},
        {Category::bug, "a&b=c", true,
            "mailto:support@velmora.app?subject=Bug%20Report%20-%20Velmora&body=a%26b%3Dc%0A%0A%E2%80%94%0ALinux%2C%"
            "20Velmora%201.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SupportForm::canContinue(c.category, c.text), c.enabled);
        const auto url
            = SupportForm::continueTarget(c.category, c.text, QStringLiteral("Linux"), QStringLiteral("1.0"));
        ASSERT_TRUE(url);
        // The blank feedback text still yields an address, so canContinue alone holds it back.
        EXPECT_TRUE(QString::fromUtf8(url->toEncoded()).startsWith(c.target)) << url->toEncoded().constData();
    }
}

} // namespace
