#include "settings/mailto_link.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

TEST(MailtoLinkTest, PercentEncodesEveryByteOutsideTheUnreservedSet)
{
    const QList<std::pair<QString, QByteArray>> cases = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a&b=c", "a%26b%3Dc"},
        {"a b\nc", "a%20b%0Ac"},
        {"?+#%/:@!*'()", "%3F%2B%23%25%2F%3A%40%21%2A%27%28%29"},
        {QStringLiteral("é"), "%C3%A9"},
        {QStringLiteral("\u2014"), "%E2%80%94"},
        {QStringLiteral("日本"), "%E6%97%A5%E6%9C%AC"},
        {QStringLiteral("🙂"), "%F0%9F%99%82"},
        {"", ""},
    };
    for (const auto &[text, encoded] : cases)
        EXPECT_EQ(MailtoLink::percentEncode(text), encoded) << text.toStdString();
}

TEST(MailtoLinkTest, FormMailTrimsTheMessageAndAddsTheFooter)
{
    const auto url = MailtoLink::formMail(QStringLiteral("Bug Report"), QStringLiteral("\n\n  a&b=c\ncafé \n\n"),
        QStringLiteral("Debian 12, Linux 6.1"), QStringLiteral("0.1.0"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toEncoded(),
        QByteArray("mailto:support@velmora.app?subject=Bug%20Report%20-%20Velmora&body="
                   "a%26b%3Dc%0Acaf%C3%A9%0A%0A%E2%80%94%0ADebian%2012%2C%20Linux%206.1"
                   "%2C%20Velmora%200.1.0"));
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url->path(), MailtoLink::supportAddress);
}

TEST(MailtoLinkTest, HostileTextStaysInTheBody)
{
    // Nothing the user types can add a recipient, a header or a second query field.
    const auto url = MailtoLink::formMail(QStringLiteral("General Feedback"),
        QStringLiteral("x&to=evil@example.com?cc=a#frag%0A\r\nBcc: b"), QStringLiteral("Linux"), QString());
    ASSERT_TRUE(url);
    const QUrlQuery query(*url);
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_FALSE(url->hasFragment());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
        QStringLiteral("x&to=evil@example.com?cc=a#frag%0A\r\nBcc: b\n\n\u2014\nLinux, Velmora dev"));
}

TEST(MailtoLinkTest, ShortSupportMailLeavesRoomAboveTheVersionLine)
{
    const auto url = MailtoLink::shortSupportMail(QStringLiteral("0.1.0 (1)"), QStringLiteral("Debian 12"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toEncoded(),
        QByteArray("mailto:support@velmora.app?subject=Velmora%20support&body="
                   "%0A%0A%0AVelmora%200.1.0%20%281%29%2C%20Debian%2012"));
}

TEST(MailtoLinkTest, SystemDescriptionNamesTheKernel)
{
    EXPECT_TRUE(MailtoLink::systemDescription().contains(QStringLiteral(", Linux ")));
}

} // namespace
