#include "settings/app_info.h"
#include "settings/appcast_parser.h"

#include <gtest/gtest.h>

namespace {

QByteArray feed(const QByteArray &items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><title>Velmora</title>)"
        + items + "</channel></rss>";
}

struct ParseCase
{
    const char *name;
    QByteArray body;
    std::optional<QList<UpdateOffer>> expected;
};

class AppcastParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(AppcastParseTest, ReadsTheItems)
{
    EXPECT_EQ(AppcastParser::parse(GetParam().body), GetParam().expected);
}

using Items = QList<UpdateOffer>;

INSTANTIATE_TEST_SUITE_P(Feeds, AppcastParseTest,
    ::testing::Values(ParseCase {"elements",
                          feed("<item><sparkle:version>12</sparkle:version>"
                               "<sparkle:shortVersionString>1.2</sparkle:shortVersionString></item>"),
                          Items {{"1.2", 12}}},
        ParseCase {"enclosureOnlyBuildBecomesTheVersion",
            feed(R"(<item><enclosure url="x" sparkle:version="42"/></item>)"), Items {{"42", 42}}},
        ParseCase {"elementBeforeEnclosureWins",
            feed(R"(<item><sparkle:version>7</sparkle:version><enclosure sparkle:version="9" )"
                 R"(sparkle:shortVersionString="0.9"/></item>)"),
            Items {{"0.9", 7}}},
        ParseCase {"elementAfterAttributeIsAppended",
            feed(R"(<item><enclosure sparkle:version="1"/><sparkle:version>2</sparkle:version></item>)"),
            Items {{"12", 12}}},
        ParseCase {"whitespaceTrimmedAndSignAllowed", feed("<item><sparkle:version>\n  +5 \n</sparkle:version></item>"),
            Items {{"+5", 5}}},
        ParseCase {"unusableBuildsSkipped",
            feed("<item><title>no build</title></item>"
                 "<item><sparkle:version>1.0</sparkle:version></item>"
                 "<item><sparkle:version>+-3</sparkle:version></item>"
                 "<item><sparkle:version>8</sparkle:version></item>"),
            Items {{"8", 8}}},
        ParseCase {"textAfterNestedElementNotGathered",
            feed("<item><sparkle:version>3<b>x</b>4</sparkle:version></item>"), Items {{"3", 3}}},
        ParseCase {"versionOutsideItemIgnored",
            feed("<sparkle:version>99</sparkle:version><item><sparkle:version>2</sparkle:version></item>"),
            Items {{"2", 2}}},
        // The version is shown as a name: on one line and at most 40 characters.
        ParseCase {"longVersionCut",
            feed("<item><sparkle:version>3</sparkle:version><sparkle:shortVersionString>" + QByteArray(3000, 'x')
                + "</sparkle:shortVersionString></item>"),
            Items {{QString(39, u'x') + QChar(0x2026), 3}}},
        ParseCase {"markupKeptAsText",
            feed("<item><sparkle:version>3</sparkle:version><sparkle:shortVersionString>"
                 "&lt;a href=x&gt;&lt;b&gt;CLICK&lt;/b&gt;&lt;/a&gt;</sparkle:shortVersionString></item>"),
            Items {{"<a href=x><b>CLICK</b></a>", 3}}},
        ParseCase {"lineBreaksBecomeSpaces",
            feed("<item><sparkle:version>3</sparkle:version><sparkle:shortVersionString>1.0&#10;&#13;"
                 "forged: line&#9;x</sparkle:shortVersionString></item>"),
            Items {{"1.0 forged: line x", 3}}},
        ParseCase {"wellFormedWithoutItems", feed(""), Items {}},
        // Items read before the document breaks do not count.
        ParseCase {"truncated", feed("<item><sparkle:version>5</sparkle:version></item>").chopped(6), std::nullopt},
        ParseCase {"empty", QByteArray(), std::nullopt},
        ParseCase {"htmlPage", "<html><body><h1>Not found</h1></body></html>", std::nullopt},
        ParseCase {"notXml", "{\"version\": 5}", std::nullopt}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(AppcastParserTest, NewestTakesTheFirstOfEqualBuilds)
{
    EXPECT_EQ(AppcastParser::newest({{"a", 3}, {"b", 9}, {"c", 9}, {"d", 4}}), (UpdateOffer {"b", 9}));
    EXPECT_EQ(AppcastParser::newest({}), std::nullopt);
}

TEST(AppcastParserTest, ACutVersionKeepsCharactersWhole)
{
    // A character outside the basic plane at the cut is dropped whole, not halved.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString raw = QString(38, u'v') + emoji + QStringLiteral("tail");
    const QString shown = AppcastParser::shownVersion(raw);
    EXPECT_EQ(shown, QString(38, u'v') + QChar(0x2026));
    EXPECT_LE(shown.size(), AppcastParser::maxVersionLength);
    EXPECT_EQ(AppcastParser::shownVersion(QString(40, u'v')), QString(40, u'v')) << "40 fit";
}

TEST(AppcastParserTest, BuildNumbers)
{
    const QList<std::pair<QString, std::optional<qint64>>> cases = {
        {"17", 17},
        {"+17", 17},
        {"-2", -2},
        {"", std::nullopt},
        {" 17", std::nullopt},
        {"1.0", std::nullopt},
        {"+-1", std::nullopt},
        {"12a", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(AppInfo::parseBuild(text), expected) << text.toStdString();
}

} // namespace
