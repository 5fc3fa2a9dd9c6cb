#include "calc/calc_engine.h"
#include "calc/calc_parser.h"
#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <stdexcept>

namespace {

using Kind = CalcResult::Kind;

// Rates of 2024-12-05: INR 83.12, EUR 0.95 and GBP 0.79 per dollar; BGN not listed.
RatesTable fixtureRates()
{
    return *RatesTable::parse(R"({"amount":1,"base":"USD","date":"2024-12-05",
        "rates":{"INR":83.12,"EUR":0.95,"GBP":0.79,"JPY":150,"ZAR":0}})");
}

CalcEngine::RateLookup lookup()
{
    static const RatesTable table = fixtureRates();
    return [](const QString &from, const QString &to) { return table.rate(from, to); };
}

constexpr const char *kNone = "<none>";

struct Case
{
    const char *input;
    const char *display;
    const char *detail = kNone; // kNone: no detail; nullptr: not checked
    Kind kind = Kind::number;
    std::optional<double> previous = std::nullopt;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << '"' << c.input << '"';
}

void expectCase(const Case &c, const CalcEngine::RateLookup &rates)
{
    const auto r = CalcEngine::evaluate(QString::fromUtf8(c.input), c.previous, rates);
    ASSERT_TRUE(r.has_value()) << c.input;
    EXPECT_EQ(r->display.toStdString(), c.display) << c.input;
    EXPECT_EQ(r->kind, c.kind) << c.input;
    if (c.detail == kNone || c.kind == Kind::error) {
        EXPECT_FALSE(r->detail.has_value()) << c.input << " detail " << r->detail.value_or(QString()).toStdString();
    } else if (c.detail) {
        EXPECT_EQ(r->detail.value_or(QStringLiteral("<none>")).toStdString(), c.detail) << c.input;
    }
    EXPECT_EQ(r->value.has_value(), c.kind != Kind::error) << c.input;
}

class EngineTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(EngineTable, GivesTheExpectedResult)
{
    expectCase(GetParam(), lookup());
}

// Normalisation: typographic signs, trailing "=" and spacing.
INSTANTIATE_TEST_SUITE_P(Normalisation, EngineTable,
    ::testing::Values(Case {"2+2 =", "4"}, Case {"2+2==  =", "4"}, Case {"6×7", "42"}, Case {"10÷4", "2.5"},
        Case {"√16", "4"}, Case {"3²", "9"}, Case {"2³", "8"}, Case {"2π", "6.283185"}, Case {"10 − 4", "6"},
        Case {"10 – 4", "6"}, Case {"10—4", "6"}, Case {"  SQRT(16)\t", "4"},
        Case {"5 km → mi", "3.106856 mi", nullptr, Kind::unit}, Case {"5 km => mi", "3.106856 mi", nullptr, Kind::unit},
        Case {"2 = 2", "Unexpected '='", kNone, Kind::error},
        Case {"5\tkm \t TO   mi", "3.106856 mi", nullptr, Kind::unit}, Case {"20%\tOF  150", "30", "20% of 150"},
        Case {"1\u00A0ft in in", "12 in", nullptr, Kind::unit}));

// Precedence, associativity, implicit multiplication and literals.
INSTANTIATE_TEST_SUITE_P(Grammar, EngineTable,
    ::testing::Values(Case {"2+3*4", "14"}, Case {"2^3^2", "512"}, Case {"-2^2", "4"}, Case {"2^-1", "0.5"},
        Case {"--3", "3"}, Case {"+-3", "-3"}, Case {"(1+2)(3+4)", "21"}, Case {"2(3+4)", "14"}, Case {"3(4)", "12"},
        Case {"2pi", "6.283185"}, Case {"2e", "5.436564"}, Case {"3 sqrt 16", "12"},
        Case {"2 ans", "42", kNone, Kind::number, 21.0}, Case {"1,000 + 1", "1,001"}, Case {"1,5", "15"},
        Case {".5 * 4", "2"}, Case {"1.5e3", "1,500"}, Case {"2e-1", "0.2"}, Case {"1e+2", "100"}, Case {"10 % 3", "1"},
        Case {"-7 % 3", "-1"}, Case {"sqrt 16 + 9", "13"}, Case {"sqrt 16^2", "16"}, Case {"7 / 2 * 2", "7"},
        Case {"10 - 2 - 3", "5"}));

// Percent signs: postfix only when no operand follows, shop rules, and percentage phrases.
INSTANTIATE_TEST_SUITE_P(Percentages, EngineTable,
    ::testing::Values(Case {"15%", "0.15", "15% as a fraction"}, Case {"-5%", "-0.05", "-5% as a fraction"},
        Case {"(50%)", "0.5", "50% as a fraction"}, Case {"50% + 10", "10.5"}, Case {"50% * 50%", "0.25"},
        Case {"200 + 10%", "220"}, Case {"200 - 10%", "180"}, Case {"200 * 10%", "20"}, Case {"200 / 10%", "2,000"},
        Case {"200 10%", "20"}, Case {"10 % -3", "-2.9"}, Case {"20% of 150", "30", "20% of 150"},
        Case {"20 % of 150", "30", "20% of 150"}, Case {"25% off 80", "60", "80 with 25% off · saves 20"},
        Case {"30 as % of 120", "25%", "30 of 120", Kind::percent},
        Case {"30 is what percent of 120", "25%", "30 of 120", Kind::percent},
        Case {"30 is percentage of 120", "25%", "30 of 120", Kind::percent},
        Case {"30 AS WHAT % OF 120", "25%", "30 of 120", Kind::percent},
        Case {"ans as % of 4", "50%", "2 of 4", Kind::percent, 2.0},
        Case {"10% of ans", "2.1", "10% of 21", Kind::number, 21.0}, Case {"50% of 50%", "0.25", "50% of 0.5"}));

// Functions take degrees; their argument binds as a unary operand.
INSTANTIATE_TEST_SUITE_P(Functions, EngineTable,
    ::testing::Values(Case {"sin 30", "0.5"}, Case {"cos 90", "6.12323e-17"}, Case {"tan 45", "1"},
        Case {"tan 90", "1.63312e16"}, Case {"asin 1", "90"}, Case {"acos 0", "90"}, Case {"atan 1", "45"},
        Case {"log 1000", "3"}, Case {"log10 100", "2"}, Case {"log2 8", "3"}, Case {"ln e", "1"}, Case {"exp 0", "1"},
        Case {"abs -3", "3"}, Case {"round 2.5", "3"}, Case {"round -2.5", "-3"}, Case {"floor -1.5", "-2"},
        Case {"ceil 1.2", "2"}, Case {"cbrt 27", "3"}, Case {"sqrt(50%)", "0.707107"},
        Case {"sqrt -4", "Not a number", kNone, Kind::error}));

// Units: every unit row's symbol, in the result and in the detail line, as the user sees it; the
// keys are what was typed (the messages quote them) and the traps of the key table.
INSTANTIATE_TEST_SUITE_P(Units, EngineTable,
    ::testing::Values(
        // length
        Case {"10 km in mi", "6.213712 mi", "10 km · 1 km = 0.621371 mi", Kind::unit},
        Case {"10 in in cm", "25.4 cm", "10 in · 1 in = 2.54 cm", Kind::unit},
        Case {"5 cm in mm", "50 mm", "5 cm · 1 cm = 10 mm", Kind::unit},
        Case {"1,000 m in km", "1 km", "1,000 m · 1 m = 0.001 km", Kind::unit},
        Case {"3 ft to in", "36 in", "3 ft · 1 ft = 12 in", Kind::unit},
        Case {"1 mile in yards", "1,760 yd", "1 mi · 1 mi = 1,760 yd", Kind::unit},
        // mass
        Case {"70 kg to lb", "154.323584 lb", "70 kg · 1 kg = 2.204623 lb", Kind::unit},
        Case {"5 pounds in kg", "2.267962 kg", "5 lb · 1 lb = 0.453592 kg", Kind::unit},
        Case {"1 st in lb", "14 lb", "1 st · 1 st = 14 lb", Kind::unit},
        Case {"1 oz in g", "28.349523 g", "1 oz · 1 oz = 28.349523 g", Kind::unit},
        Case {"500 mg in g", "0.5 g", "500 mg · 1 mg = 0.001 g", Kind::unit},
        // temperature: no factor
        Case {"72 f in °c", "22.222222 °C", "72 °F", Kind::unit},
        Case {"72 f in c", "22.222222 °C", "72 °F", Kind::unit}, Case {"0 c in k", "273.15 K", "0 °C", Kind::unit},
        Case {"1 kelvin in c", "-272.15 °C", "1 K", Kind::unit},
        Case {"-40 celsius in fahrenheit", "-40 °F", "-40 °C", Kind::unit},
        // volume
        Case {"2 l in ml", "2,000 mL", "2 L · 1 L = 1,000 mL", Kind::unit},
        Case {"2 cups as ml", "473.176473 mL", nullptr, Kind::unit},
        Case {"1 l in cups", "4.226753 cup", "1 L · 1 L = 4.226753 cup", Kind::unit},
        Case {"1 gal in fl. oz.", "128 fl oz", "1 gal · 1 gal = 128 fl oz", Kind::unit},
        Case {"1 quart in pints", "2 pt", "1 qt · 1 qt = 2 pt", Kind::unit},
        // speed: "ms" is metres per second
        Case {"5 kmh in ms", "1.388889 m/s", "5 km/h · 1 km/h = 0.277778 m/s", Kind::unit},
        Case {"5 ms in kmh", "18 km/h", "5 m/s · 1 m/s = 3.6 km/h", Kind::unit},
        Case {"60 mph in km/h", "96.56064 km/h", "60 mph · 1 mph = 1.609344 km/h", Kind::unit},
        Case {"10 knots in mph", "11.507794 mph", "10 kn · 1 kn = 1.150779 mph", Kind::unit},
        // area
        Case {"10 square meters in sq ft", "107.639104 ft²", "10 m² · 1 m² = 10.76391 ft²", Kind::unit},
        Case {"10 m² in ft²", "107.639104 ft²", nullptr, Kind::unit},
        Case {"1 km² in ha", "100 ha", "1 km² · 1 km² = 100 ha", Kind::unit},
        Case {"1 acre in m2", "4,046.856422 m²", "1 ac · 1 ac = 4,046.856422 m²", Kind::unit},
        // duration
        Case {"2 wk in d", "14 d", "2 wk · 1 wk = 7 d", Kind::unit},
        Case {"90 min in h", "1.5 h", "90 min · 1 min = 0.016667 h", Kind::unit},
        Case {"1 hour in s", "3,600 s", "1 h · 1 h = 3,600 s", Kind::unit},
        // information storage: "b" is bytes; decimal and binary multiples differ
        Case {"100 mb in mib", "95.367432 MiB", "100 MB · 1 MB = 0.953674 MiB", Kind::unit},
        Case {"1 kb in b", "1,000 B", "1 kB · 1 kB = 1,000 B", Kind::unit},
        Case {"1 kib in b", "1,024 B", "1 KiB · 1 KiB = 1,024 B", Kind::unit},
        Case {"1 tb in gb", "1,000 GB", "1 TB · 1 TB = 1,000 GB", Kind::unit},
        Case {"1 tib in gib", "1,024 GiB", "1 TiB · 1 TiB = 1,024 GiB", Kind::unit},
        // energy
        Case {"1 kwh in wh", "1,000 Wh", "1 kWh · 1 kWh = 1,000 Wh", Kind::unit},
        Case {"1 wh in kwh", "0.001 kWh", "1 Wh · 1 Wh = 0.001 kWh", Kind::unit},
        Case {"1 cal in j", "4.184 J", "1 cal · 1 cal = 4.184 J", Kind::unit},
        Case {"1 kcal in kj", "4.184 kJ", "1 kcal · 1 kcal = 4.184 kJ", Kind::unit},
        // failures quote the words as typed
        Case {"1 kg in km", "Can't convert kg to km", kNone, Kind::error},
        Case {"5 km in foo", "Unknown unit 'foo'", kNone, Kind::error},
        Case {"5 foo in km", "Unknown unit 'foo'", kNone, Kind::error},
        Case {"5 ms in s", "Can't convert ms to s", kNone, Kind::error},
        Case {"5 in 3", "Unexpected 'in'", kNone, Kind::error}));

// Currencies come first: "pounds" is money only when the other side is a currency.
INSTANTIATE_TEST_SUITE_P(Currencies, EngineTable,
    ::testing::Values(Case {"100 usd in inr", "8,312 INR", "1 USD = 83.12 INR · ECB, 5 Dec", Kind::currency},
        Case {"$100 in eur", "95 EUR", "1 USD = 0.95 EUR · ECB, 5 Dec", Kind::currency},
        Case {"$100 eur in inr", "8,312 INR", nullptr, Kind::currency},
        Case {"100 eur in usd", "105.26 USD", "1 EUR = 1.0526 USD · ECB, 5 Dec", Kind::currency},
        Case {"1,000 usd to inr", "83,120 INR", nullptr, Kind::currency},
        Case {"100 us dollars as inr", "8,312 INR", nullptr, Kind::currency},
        Case {"100 eur in us dollars", "105.26 USD", nullptr, Kind::currency},
        Case {"50 eur to £", "41.58 GBP", nullptr, Kind::currency},
        Case {"100 rs. in usd", "1.2 USD", nullptr, Kind::currency},
        Case {"100 usd in usd", "100 USD", "1 USD = 1 USD · ECB, 5 Dec", Kind::currency},
        Case {"5 pounds in eur", "6.01 EUR", nullptr, Kind::currency},
        Case {"100 usd in bgn", "Rates unavailable right now", kNone, Kind::error},
        Case {"100 zar in usd", "Rates unavailable right now", kNone, Kind::error},
        Case {"100 xyz in eur", "Unknown 'xyz'", kNone, Kind::error},
        Case {"100 eur", "Unknown 'eur'", kNone, Kind::error},
        Case {".5 usd in eur", "Unknown 'usd'", kNone, Kind::error}));

// Infinite or NaN values from any step are an error, never a result.
INSTANTIATE_TEST_SUITE_P(NotFinite, EngineTable,
    ::testing::Values(Case {"1e308*10", "Not a number", kNone, Kind::error},
        Case {"1e400", "Not a number", kNone, Kind::error}, Case {"(1e308*10)%", "Not a number", kNone, Kind::error},
        Case {"1e308 km in mm", "Not a number", kNone, Kind::error},
        Case {"0% of (1e308*10)", "Not a number", kNone, Kind::error},
        Case {"(1e308*10) as % of 1", "Not a number", kNone, Kind::error},
        Case {"1e308 usd in inr", "Not a number", kNone, Kind::error}));

// Every error text, with the inputs that produce it.
INSTANTIATE_TEST_SUITE_P(Errors, EngineTable,
    ::testing::Values(Case {"2*/3", "Unexpected '/'", kNone, Kind::error},
        Case {"1.2.3", "Unexpected '1.2.3'", kNone, Kind::error}, Case {"5%%", "Unexpected '%'", kNone, Kind::error},
        Case {"2 # 3", "Unexpected '#'", kNone, Kind::error}, Case {"1, 5", "Unexpected ','", kNone, Kind::error},
        Case {"2 of 3", "Unexpected 'of'", kNone, Kind::error}, Case {"2 x 3", "Unknown 'x'", kNone, Kind::error},
        Case {"ans * 2", "Unknown 'ans'", kNone, Kind::error}, Case {"last + 1", "Unknown 'ans'", kNone, Kind::error},
        Case {"(2+3", "Unbalanced parentheses", kNone, Kind::error},
        Case {"2+3)", "Unbalanced parentheses", kNone, Kind::error},
        Case {"sqrt(4", "Unbalanced parentheses", kNone, Kind::error},
        Case {"1/0", "Division by zero", kNone, Kind::error}, Case {"1/0%", "Division by zero", kNone, Kind::error},
        Case {"7 % 0", "Division by zero", kNone, Kind::error},
        Case {"30 as % of 0", "Division by zero", kNone, Kind::error},
        Case {"sqrt(-1)", "Not a number", kNone, Kind::error}, Case {"ln 0", "Not a number", kNone, Kind::error},
        Case {"sqrt", "Not a number", kNone, Kind::error}, Case {"2+", "Not a number", kNone, Kind::error},
        Case {"ans * 2", "42", kNone, Kind::number, 21.0}, Case {"prev + answer", "42", kNone, Kind::number, 21.0}));

TEST(Engine, BlankLinesGiveNoResult)
{
    for (const char *input : {"", "   ", "\t\n", "=", " = = ", "==="})
        EXPECT_FALSE(CalcEngine::evaluate(QString::fromUtf8(input), 1.0).has_value()) << input;
}

TEST(Engine, CurrencyWithoutRatesIsUnavailable)
{
    const auto r = CalcEngine::evaluate(QStringLiteral("100 usd in inr"), std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->display, CalcTexts::ratesUnavailable);
    EXPECT_EQ(r->kind, Kind::error);
}

TEST(Engine, AFailureOfAnotherKindCouldNotBeWorkedOut)
{
    const CalcEngine::RateLookup broken = [](const QString &, const QString &) -> std::optional<ExchangeRate> {
        throw std::runtime_error("lookup broke");
    };
    const auto r = CalcEngine::evaluate(QStringLiteral("100 usd in inr"), std::nullopt, broken);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->display, QStringLiteral("Couldn't work that out"));
    EXPECT_EQ(r->kind, Kind::error);
    EXPECT_FALSE(r->value);
}

// Input the field accepts (32,767 characters) or a pasted line for the command-line tool: deep
// nesting is refused before it can exhaust the stack, and nothing else is refused for it.
TEST(Engine, DeepNestingCouldNotBeWorkedOut)
{
    const QString couldNot = QStringLiteral("Couldn't work that out");
    const int limit = CalcEngine::Parser::kMaxDepth;
    struct DepthCase
    {
        const char *name;
        QString input;
        QString display;
    };
    const QList<DepthCase> cases = {
        {"brackets", QString(25000, u'('), couldNot},
        {"closed brackets", QString(25000, u'(') + u'1' + QString(25000, u')'), couldNot},
        {"functions", QStringLiteral("sqrt ").repeated(60000) + u'4', couldNot},
        {"minus signs", QString(1000000, u'-') + u'1', couldNot},
        {"powers", QStringLiteral("1^").repeated(16000) + u'1', couldNot},
        {"root signs", QString(30000, QChar(0x221A)) + u'1', couldNot},
        {"inside a percentage", QString(20000, u'(') + QStringLiteral("5 % of 10"), couldNot},
        {"shallow enough", QString(limit / 2, u'(') + u'7' + QString(limit / 2, u')'), QStringLiteral("7")},
        {"many signs in a row", QString(limit - 1, u'-') + u'2', QStringLiteral("-2")},
    };
    for (const auto &c : cases) {
        const auto r = CalcEngine::evaluate(c.input, std::nullopt);
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(r->display, c.display) << c.name;
    }
}

// Long input of other shapes still gets an answer (the command-line test feeds each as a line).
TEST(Engine, LongFlatInputIsAnswered)
{
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("1+").repeated(16000) + u'1', QStringLiteral("16,001")},
        {u'2' + QString(32000, u'='), QStringLiteral("2")},
        {u'2' + QStringLiteral(" =").repeated(16000), QStringLiteral("2")},
        {QStringLiteral("1 km") + QStringLiteral(" in").repeated(8000) + QStringLiteral(" m"), QString()},
        {QStringLiteral("5 usd") + QStringLiteral(" to").repeated(8000) + QStringLiteral(" eur"), QString()},
    };
    for (const auto &[input, display] : cases) {
        const auto r = CalcEngine::evaluate(input, std::nullopt);
        ASSERT_TRUE(r.has_value()) << input.left(20).toStdString();
        if (!display.isNull()) {
            EXPECT_EQ(r->display, display) << input.left(20).toStdString();
        }
    }
}

TEST(Engine, ReplyWithoutDateEndsTheDetailAfterTheComma)
{
    const RatesTable table = *RatesTable::parse(R"({"rates":{"INR":83.12}})");
    const auto r = CalcEngine::evaluate(QStringLiteral("1 usd in inr"), std::nullopt,
        [&](const QString &f, const QString &t) { return table.rate(f, t); });
    EXPECT_EQ(r->detail.value_or(QString()), QStringLiteral("1 USD = 83.12 INR · ECB, "));
}

TEST(Engine, ParsesTheFirstRecognisedStepOnly)
{
    // A currency query is recognised before the unit step sees the same words.
    EXPECT_TRUE(CalcEngine::parseCurrency(QStringLiteral("5 pounds in eur")));
    EXPECT_FALSE(CalcEngine::parseCurrency(QStringLiteral("5 pounds in kg")));
    EXPECT_EQ(*CalcEngine::parseCurrency(QStringLiteral("100 eur in us dollars")),
        (CalcEngine::CurrencyQuery {100, QStringLiteral("EUR"), QStringLiteral("USD")}));
    EXPECT_FALSE(CalcEngine::splitAmount(QStringLiteral(".5 usd")));
    EXPECT_FALSE(CalcEngine::splitAmount(QStringLiteral("100")));
    EXPECT_EQ(CalcEngine::splitAmount(QStringLiteral("-1,2,00.5e2 km"))->first, -120050.0);
    EXPECT_EQ(CalcEngine::currencyCode(QStringLiteral(" isk ")), QStringLiteral("ISK"));
    EXPECT_FALSE(CalcEngine::currencyCode(QStringLiteral("xyz")));
}

TEST(Engine, TokenizerReadsLiteralsAndWords)
{
    using CalcEngine::Token;
    const auto tokens = CalcEngine::Tokenizer::tokenize(QStringLiteral("1,000.5e-3x °c log2("));
    ASSERT_EQ(tokens.size(), 5);
    EXPECT_DOUBLE_EQ(tokens[0].number, 1.0005);
    EXPECT_EQ(tokens[1].text, QStringLiteral("x"));
    EXPECT_EQ(tokens[2].text, QStringLiteral("°c"));
    EXPECT_EQ(tokens[3].text, QStringLiteral("log2"));
    EXPECT_EQ(tokens[4].type, Token::Type::lparen);
    // Numeric characters other than ASCII digits make an invalid literal.
    EXPECT_EQ(CalcEngine::evaluate(QStringLiteral("٣+1"), std::nullopt)->display, QStringLiteral("Unexpected '٣'"));
    // A letter with a combining mark stays one character of a name.
    EXPECT_EQ(CalcEngine::evaluate(QStringLiteral("2 cafe\u0301"), std::nullopt)->display,
        QStringLiteral("Unknown 'cafe\u0301'"));
}

struct FormatCase
{
    double value;
    int maxFraction;
    const char *text;
};

TEST(Format, WritesDecimalAndScientificText)
{
    const FormatCase cases[] = {
        {0.0, 6, "0"},
        {-0.0, 6, "0"},
        {1234567.891, 6, "1,234,567.891"},
        {2.5, 2, "2.5"},
        {1.23456789, 4, "1.2346"},
        {-1234.5, 6, "-1,234.5"},
        {999999999999999.0, 6, "999,999,999,999,999"},
        {1e15, 6, "1e15"},
        {1.5e-7, 6, "1.5e-7"},
        {0.00000012345678, 6, "1.23457e-7"},
        {1e-6, 6, "0.000001"},
        {-2.5e20, 6, "-2.5e20"},
        {9.9999996e20, 6, "1e21"},
        {0.49999999999999994, 6, "0.5"},
        {0.0000004, 6, "4e-7"},
        {0.0000015, 6, "0.000002"}, // half to even on the shortest text: 1.5 -> 2
        {0.0000025, 6, "0.000002"}, // 2.5 -> 2
        {2.675, 2, "2.68"},
        {2.665, 2, "2.66"},
        {0.125, 2, "0.12"},
        {0.135, 2, "0.14"},
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {999.9996, 3, "1,000"},
        {-0.001, 2, "0"},
        {100.0, 6, "100"},
        {std::nan(""), 6, "NaN"},
        {HUGE_VAL, 6, "∞"},
        {-HUGE_VAL, 6, "-∞"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CalcEngine::format(c.value, c.maxFraction).toStdString(), c.text)
            << c.value << " / " << c.maxFraction;
}

TEST(Format, IgnoresTheProcessLocale)
{
    QString why;
    const QString comma = testenv::commaDecimalLocale(&why);
    ASSERT_FALSE(comma.isEmpty()) << why.toStdString();
    for (const QByteArray &name : {comma.toLatin1(), QByteArray("C.UTF-8")}) {
        ASSERT_TRUE(std::setlocale(LC_ALL, name.constData())) << name.constData();
        EXPECT_EQ(CalcEngine::format(1234.5, 6), QStringLiteral("1,234.5")) << name.constData();
        EXPECT_EQ(
            CalcEngine::evaluate(QStringLiteral("1.5 + 1,000.25"), std::nullopt)->display, QStringLiteral("1,001.75"))
            << name.constData();
        EXPECT_EQ(CalcEngine::evaluate(QStringLiteral("2.5 km in m"), std::nullopt)->display, QStringLiteral("2,500 m"))
            << name.constData();
    }
    std::setlocale(LC_ALL, "C");
}

TEST(Rates, ShortDateAndCrossRates)
{
    EXPECT_EQ(RatesTable::shortDate(QStringLiteral("2024-12-05")), QStringLiteral("5 Dec"));
    EXPECT_EQ(RatesTable::shortDate(QStringLiteral("2024-01-31")), QStringLiteral("31 Jan"));
    EXPECT_EQ(RatesTable::shortDate(QString()), QString());
    EXPECT_EQ(RatesTable::shortDate(QStringLiteral("2024-13-01")), QStringLiteral("2024-13-01"));
    EXPECT_EQ(RatesTable::shortDate(QStringLiteral("2024-x-01")), QStringLiteral("2024-x-01"));
    EXPECT_EQ(RatesTable::shortDate(QStringLiteral("--2024--12-05-")), QStringLiteral("5 Dec"));

    const RatesTable t = fixtureRates();
    EXPECT_DOUBLE_EQ(t.rate(QStringLiteral("eur"), QStringLiteral("inr"))->rate, 83.12 / 0.95);
    EXPECT_FALSE(t.rate(QStringLiteral("ZAR"), QStringLiteral("USD"))); // a zero source rate
    EXPECT_FALSE(t.rate(QStringLiteral("USD"), QStringLiteral("BGN")));

    EXPECT_FALSE(RatesTable::parse("[]"));
    EXPECT_FALSE(RatesTable::parse("not json"));
    EXPECT_FALSE(RatesTable::parse(R"({"date":"2024-12-05"})"));
    EXPECT_FALSE(RatesTable::parse(R"({"rates":{"EUR":"0.95"}})"));
    EXPECT_EQ(RatesTable::parse(R"({"rates":{},"date":7})")->date, QString());
}

} // namespace
