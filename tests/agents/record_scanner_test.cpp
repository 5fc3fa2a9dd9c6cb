#include "agents/log_text.h"
#include "agents/record_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace RecordScan;

namespace {

// A small schema with every way of keeping a value.
enum TestSlot : quint8 { sText, sCount, sShown, sHash, sObject, sInner, sKind, sList, sContent, sAfter };
const Field kInner[] = {{"inner", Take::text, sInner}};
const Schema kInnerSchema {kInner};
const Field kElement[] = {{"id", Take::text, 0}, {"n", Take::count, 1}, {"content", Take::content, 2}};
const Schema kElementSchema {kElement};
const Field kFields[] = {{"text", Take::text, sText}, {"count", Take::count, sCount}, {"shown", Take::shown, sShown},
    {"hash", Take::hash, sHash}, {"object", Take::object, sObject, &kInnerSchema}, {"kind", Take::kind, sKind},
    {"list", Take::objects, sList, &kElementSchema}, {"content", Take::content, sContent},
    {"after", Take::text, sAfter}};
const Schema kSchema {kFields, true};

// What a document gave, in a form that compares and prints.
struct Element
{
    std::string id;
    qint64 n = 0;
    QString content;
    bool operator==(const Element &) const = default;
};

struct Elements final : ElementSink
{
    std::vector<Element> seen;
    void element(const Record &r) override
    {
        const bool text = r[2].kind == Kind::string || (r[2].kind == Kind::array && r[2].allObjects);
        seen.push_back({r[0].text, r[1].count, text ? r[2].shown.result() : QString()});
    }
};

struct Outcome
{
    bool valid = false;
    std::string text;
    qint64 count = 0;
    QString shown;
    quint64 hash = 0;
    std::string inner;
    Kind kind = Kind::absent;
    bool listAllObjects = true;
    std::vector<Element> elements;
    QString content;
    std::string candidate;
    std::string after;
    bool operator==(const Outcome &) const = default;
};

void PrintTo(const Outcome &o, std::ostream *os)
{
    *os << (o.valid ? "valid" : "invalid") << " text=" << o.text << " count=" << o.count
        << " shown=" << o.shown.toStdString() << " inner=" << o.inner << " candidate=" << o.candidate;
}

// Feeds the document in pieces of the given sizes (cycled), or whole when none are given.
Outcome scan(std::string_view doc, const std::vector<size_t> &pieces = {})
{
    Scanner scanner;
    Record record;
    Elements elements;
    scanner.begin(kSchema, record, &elements);
    size_t at = 0;
    for (size_t i = 0; at < doc.size(); ++i) {
        const size_t n = pieces.empty() ? doc.size() : std::min(pieces[i % pieces.size()], doc.size() - at);
        scanner.feed(doc.data() + at, n);
        at += n;
    }
    Outcome o;
    o.valid = scanner.finish();
    if (!o.valid)
        return o;
    o.text = record[sText].text;
    o.count = record[sCount].count;
    o.shown = record[sShown].shown.result();
    StringHash empty;
    o.hash = StringHash::joined(record[sHash].hash, '|', empty);
    o.inner = record[sInner].text;
    o.kind = record[sKind].kind;
    o.listAllObjects = record[sList].allObjects;
    o.elements = elements.seen;
    o.content = record[sContent].shown.result();
    o.candidate = record.hasTitleCandidate ? record.titleCandidate : std::string();
    o.after = record[sAfter].text;
    return o;
}

std::string nested(int arrays)
{
    return "{\"a\":" + std::string(size_t(arrays), '[') + std::string(size_t(arrays), ']') + "}";
}

} // namespace

// The documents accepted are exactly those the logs were always read with: one JSON object,
// strict syntax, UTF-8, whole escapes, finite numbers, integers within 64 bits, 1024 levels.
TEST(RecordScanner, AcceptsExactlyTheDocumentsTheLogsWereReadWith)
{
    const struct
    {
        std::string doc;
        bool valid;
    } cases[] = {
        {R"({"a":1})", true},
        {"  {\"a\" : [1, {\"b\":null}, true, false, \"x\"]}\r", true},
        {R"({})", true},
        {"{\"a\":1} ", true},
        {"", false},
        {"   ", false},
        {R"([1,2,3])", false},
        {R"("text")", false},
        {R"({"a":1}{})", false},
        {"{\"a\":\"x\"}\f", false},
        {"\xEF\xBB\xBF{\"a\":1}", false}, // a byte-order mark is not white space
        {R"({"a" : 1 , })", false},
        {R"({"a":[1,]})", false},
        {R"({"a":1,"b"})", false},
        {R"({"a":1)", false},
        {R"({"a":"cut)", false},
        {R"({"a":tru})", false},
        {R"({"a":true1})", false},
        {R"({"a":nul})", false},
        // Strings: escapes must name whole characters, control characters must be escaped.
        {R"({"a":"\u0000"})", true},
        {R"({"a":"\ud800\udc00"})", true},
        {R"({"a":"\udc00"})", false},
        {R"({"a":"\ud800"})", false},
        {R"({"a":"\ud800\u0041"})", false},
        {R"({"a":"\u00"})", false},
        {R"({"a":"\u00g0"})", false},
        {R"({"a":"\x"})", false},
        {R"({"a":"\/\b\f\n\r\t\"\\"})", true},
        {"{\"a\":\"\x01\"}", false},
        {"{\"a\":\"\t\"}", false},
        {"{\"a\":\"\x7f\"}", true},
        // UTF-8: well formed only, inside strings and out.
        {"{\"a\":\"\xC3\xA9\xE2\x86\x92\xF0\x9F\x99\x82\"}", true},
        {"{\"a\":\"\xC0\x80\"}", false},
        {"{\"a\":\"\xED\xA0\x80\"}", false},
        {"{\"a\":\"\xF4\x90\x80\x80\"}", false},
        {"{\"a\":\"\xE2\x86\"}", false},
        {"{\"a\":\"\x80\"}", false},
        {"{\"\xC3\xA9\":1}", true},
        {"{\"a\":1}\xC3\xA9", false},
        // Numbers: strict syntax, finite, integers within 64 bits.
        {R"({"a":-0})", true},
        {R"({"a":1E+2})", true},
        {R"({"a":1e01})", true},
        {R"({"a":-0.0e-999})", true},
        {R"({"a":1e-400})", true},
        {R"({"a":0e999999999999999999999})", true},
        {R"({"a":1e400})", false},
        {R"({"a":100000000000000000000000000000000000000000000e290})", false},
        {R"({"a":1.7976931348623157e308})", true},
        {R"({"a":1.7976931348623159e308})", false},
        {R"({"a":18446744073709551615})", true},
        {R"({"a":18446744073709551616})", false},
        {R"({"a":-9223372036854775808})", true},
        {R"({"a":-9223372036854775809})", false},
        {R"({"a":01})", false},
        {R"({"a":-})", false},
        {R"({"a":1.})", false},
        {R"({"a":.5})", false},
        {R"({"a":1e})", false},
        {R"({"a":+1})", false},
        {R"({"a":1x})", false},
        // Nesting: the object and 1023 levels below it, not one more.
        {nested(1023), true},
        {nested(1024), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(scan(c.doc).valid, c.valid) << c.doc;
        EXPECT_EQ(scan(c.doc, {1}).valid, c.valid) << "byte by byte: " << c.doc;
    }
}

// A named key counts at its first place only, whatever its value there; its escapes are decoded.
TEST(RecordScanner, KeepsTheFirstOfARepeatedKeyDecoded)
{
    const Outcome o = scan(R"({"text":"\/w\u00e9\ud83d\ude42","text":"later","object":1,"object":{"inner":"no"},)"
                           R"("kind":[1],"kind":"x","te\u0078t":"escaped key","after":"end"})");
    ASSERT_TRUE(o.valid);
    EXPECT_EQ(o.text, "/w\xC3\xA9\xF0\x9F\x99\x82");
    EXPECT_EQ(o.inner, ""); // the first "object" was no object
    EXPECT_EQ(o.kind, Kind::array);
    EXPECT_EQ(o.after, "end");

    const Outcome nested = scan(R"({"object":{"inner":"in","inner":"again","deeper":{"inner":"no"}}})");
    EXPECT_EQ(nested.inner, "in");
}

// A count is an integral number within 64 bits; anything else counts nothing.
TEST(RecordScanner, CountsOnlyIntegralNumbers)
{
    const struct
    {
        const char *value;
        qint64 count;
    } cases[] = {
        {"12", 12},
        {"0", 0},
        {"1.0", 1},
        {"1.5", 0},
        {"1e3", 1000},
        {"2500E-2", 25},
        {"-3", 0},
        {"-3.0", 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", 0},
        {"9.1e18", 9100000000000000000},
        {"9.3e18", 0},
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001e100",
            100},
        {"\"12\"", 0},
        {"true", 0},
        {"null", 0},
        {"[12]", 0},
    };
    for (const auto &c : cases) {
        const std::string doc = std::string("{\"count\":") + c.value + "}";
        const Outcome o = scan(doc);
        ASSERT_TRUE(o.valid) << doc;
        EXPECT_EQ(o.count, c.count) << doc;
    }
}

// Arrays of objects reach the sink one element at a time; one element that is not an object
// spoils the whole array. Content is a string, or the "text" strings of its parts joined.
TEST(RecordScanner, ElementsAndContentParts)
{
    const Outcome o = scan(R"({"list":[{"id":"a","n":2,"content":[{"text":"Fix"},{"other":1},{"text":"it"}]},)"
                           R"({"id":"b","content":"plain","n":1.0}],"content":[{"text":" x","text":"y"},{"text":7}]})");
    ASSERT_TRUE(o.valid);
    EXPECT_TRUE(o.listAllObjects);
    const std::vector<Element> expected {{"a", 2, QStringLiteral("Fix it")}, {"b", 1, QStringLiteral("plain")}};
    EXPECT_EQ(o.elements, expected);
    EXPECT_EQ(o.content, QStringLiteral("x"));

    const Outcome mixed = scan(R"({"list":[{"id":"a"},3],"content":[{"text":"a"},"b"]})");
    EXPECT_FALSE(mixed.listAllObjects);
    EXPECT_TRUE(mixed.elements.size() == 1);
}

// The title of last resort: the first string of 4 to 119 UTF-16 units under a key that is not
// bookkeeping (ids, times, paths, the record's type).
TEST(RecordScanner, TitleCandidateSkipsBookkeepingAndOddLengths)
{
    EXPECT_EQ(
        scan(R"({"type":"ai-title","uuid":"u-1234","sessionId":"s-1234","x":"abc","y":"Checkout rewrite"})").candidate,
        "Checkout rewrite");
    EXPECT_EQ(scan(R"({"a":")" + std::string(119, 'x') + R"(","b":"next one"})").candidate, std::string(119, 'x'));
    EXPECT_EQ(scan(R"({"a":")" + std::string(120, 'x') + R"(","b":"next one"})").candidate, "next one");
    // U+1F642 is two UTF-16 units: 59 of them and one more letter make 119.
    std::string emoji;
    for (int i = 0; i < 59; ++i)
        emoji += "\xF0\x9F\x99\x82";
    EXPECT_EQ(scan(R"({"a":")" + emoji + R"(x","b":"next one"})").candidate, emoji + "x");
    EXPECT_EQ(scan(R"({"a":")" + emoji + R"(xy","b":"next one"})").candidate, "next one");
    EXPECT_EQ(scan(R"({"a":{"b":"nested value"},"c":7})").candidate, "");
}

// Feeding a document in pieces of any size, cutting escapes, numbers, literals and characters,
// gives what feeding it whole gives.
TEST(RecordScanner, PiecesOfAnySizeGiveTheSameResult)
{
    const std::string docs[] = {
        R"({"text":"caf\u00e9 \ud83d\ude42 \"q\"","count":123456789,"shown":"  Fix the\nbuild ✓ → done  ",)"
        R"("hash":"req_1","object":{"inner":"é"},"kind":true,"list":[{"id":"a","n":1e2,"content":[{"text":"x"}]}],)"
        R"("content":"plain","after":"x\\y","z":-1.5e-3})",
        "{\"shown\":\"" + std::string(3000, ' ') + "\xE2\x80\x83" + std::string(5000, 'w') + "\",\"count\":7}",
        R"({"text":"cut)",
        R"({"count":1e400})",
    };
    std::mt19937 rng(7);
    for (const std::string &doc : docs) {
        const Outcome whole = scan(doc);
        for (int round = 0; round < 40; ++round) {
            std::vector<size_t> pieces;
            for (int i = 0; i < 8; ++i)
                pieces.push_back(1 + rng() % (round < 20 ? 5 : 300));
            EXPECT_EQ(scan(doc, pieces), whole) << doc.substr(0, 60);
        }
    }
}

// A hash is of the string, however it arrived: in one piece or many, short or long.
TEST(RecordScanner, JoinedHashesDependOnTheStringsOnly)
{
    auto hashOf = [](const std::string &a, const std::string &b, size_t piece) {
        StringHash ha, hb;
        for (size_t i = 0; i < a.size(); i += piece)
            ha.feed(a.data() + i, std::min(piece, a.size() - i));
        for (size_t i = 0; i < b.size(); i += piece)
            hb.feed(b.data() + i, std::min(piece, b.size() - i));
        return StringHash::joined(ha, '|', hb);
    };
    const std::string longId(1000, 'q');
    for (size_t piece : {size_t(1), size_t(7), size_t(4096)}) {
        EXPECT_EQ(hashOf("msg_1", "req_1", piece), hashOf("msg_1", "req_1", 5));
        EXPECT_EQ(hashOf(longId, "req_1", piece), hashOf(longId, "req_1", 4096));
        // The key is the strings joined by "|", as it always was.
        EXPECT_EQ(hashOf("a|b", "c", piece), hashOf("a", "b|c", piece));
    }
    EXPECT_NE(hashOf("msg_1", "req_1", 5), hashOf("msg_1", "req_2", 5));
    EXPECT_NE(hashOf("msg_1", "req_1", 5), hashOf("msg_", "1req_1", 5));
    EXPECT_NE(hashOf("", "", 5), hashOf("", "x", 5));
}

// The shown form of a long text is the same as cutting the whole of it, yet only its start is kept.
TEST(ShownText, MatchesTheWholeTextCutWhateverItsLength)
{
    const QString combining = QStringLiteral("e\u0301");
    QString many;
    for (int i = 0; i < 200; ++i)
        many += combining;
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB");
    const QString texts[] = {
        QString(),
        QStringLiteral("   \n  "),
        QStringLiteral("short prompt\nwith a second line"),
        QString(90, QLatin1Char('a')),
        QString(91, QLatin1Char('a')),
        QString(5000, QLatin1Char(' ')) + QStringLiteral("late start ") + QString(3000, QLatin1Char('z')),
        QString(88, QLatin1Char('a')) + family + family + family + QString(4000, QLatin1Char('b')),
        many + QString(100000, QLatin1Char('x')),
        QString(90, QLatin1Char('a')) + QString(6000, QLatin1Char(' ')),
        QString(89, QLatin1Char('a')) + QString(3000, QChar(0x3000)) + QStringLiteral("b"),
        QString::fromUtf8("\xE3\x80\x80\xC2\xA0 Unicode spaces first ") + QString(2000, QChar(0x65E5)),
    };
    std::mt19937 rng(3);
    for (const QString &text : texts) {
        const QByteArray utf8 = text.toUtf8();
        const QString expected = LogText::singleLine(text);
        LogText::ShownText whole;
        whole.append(utf8.constData(), size_t(utf8.size()));
        EXPECT_EQ(whole.result(), expected) << text.left(40).toStdString();
        EXPECT_EQ(whole.isEmpty(), text.isEmpty());
        // In pieces that cut characters anywhere.
        LogText::ShownText pieces;
        for (qsizetype at = 0; at < utf8.size();) {
            const qsizetype n = std::min<qsizetype>(utf8.size() - at, 1 + qsizetype(rng() % 700));
            pieces.append(utf8.constData() + at, size_t(n));
            at += n;
        }
        EXPECT_EQ(pieces.result(), expected) << text.left(40).toStdString();
    }
}
