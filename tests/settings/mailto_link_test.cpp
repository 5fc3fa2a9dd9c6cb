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

// A message longer than a mail link can carry is cut at a whole character; the link stays within
// the limit every mail handler takes, and the footer stays.
TEST(MailtoLinkTest, ALongMessageIsCutToFitTheLink)
{
    const QString title = QStringLiteral("Bug Report");
    const QString system = QStringLiteral("Debian 12");
    const QString emoji = QString::fromUcs4(U"\U0001F41E");
    struct Case
    {
        const char *name;
        QString message;
        bool cut;
    };
    const Case cases[] = {
        {"short", QStringLiteral("It crashed."), false},
        {"CJK", QString(14'500, QChar(0x65E5)), true},
        {"ASCII", QString(5000, u'a'), true},
        {"four-byte characters", QString(2, u'a') + emoji.repeated(500), true},
        {"spaces", QStringLiteral("a b ").repeated(1000), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = MailtoLink::formMail(title, c.message, system, QStringLiteral("0.1.0"));
        ASSERT_TRUE(url);
        EXPECT_LE(url->toEncoded().size(), MailtoLink::maxLinkBytes);
        const QString body = QUrlQuery(*url).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        EXPECT_TRUE(body.endsWith(QStringLiteral("\n\n\u2014\nDebian 12, Velmora 0.1.0"))) << "the footer stays";
        const qsizetype carried = MailtoLink::formMailCarries(title, c.message, system, QStringLiteral("0.1.0"));
        const QString trimmed = c.message.trimmed();
        EXPECT_EQ(carried < trimmed.size(), c.cut);
        EXPECT_TRUE(body.startsWith(trimmed.left(carried) + (c.cut ? QStringLiteral("\u2026") : QString())));
        EXPECT_FALSE(body.contains(QChar::ReplacementCharacter)) << "no character is halved";
        if (c.cut) { // and no more is cut than needed: the next character (12 bytes at most) would not fit
            EXPECT_GT(url->toEncoded().size(), MailtoLink::maxLinkBytes - 12);
        }
    }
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
