/*
 * Computes the value of an arithmetic line in two passes. The tokenizer cuts the text into
 * numbers, names, brackets and operators; the parser then walks that list by recursive descent and
 * calculates as it goes, without building a tree. Precedence lies in the call chain, from
 * parseExpression() for sums down through terms, powers, signs and the postfix percent to
 * parsePrimary(). The parse methods share one position and one nesting depth, and each leaves the
 * position behind what it used. A percentage travels as a number with a mark until an operator
 * decides what it means, and errors leave as CalcError.
 */
#include "calc/calc_parser.h"

#include "calc/calc_engine.h"
#include "calc/calc_result.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <numbers>
#include <string>

namespace CalcEngine {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kE = std::numbers::e;

using Function = double (*)(double);

double toRadians(double degrees)
{
    return degrees * kPi / 180.0;
}
double toDegrees(double radians)
{
    return radians * 180.0 / kPi;
}

// Built once, at first use. The lambdas give each overloaded std function one plain double
// signature that fits the pointer type. Angles are in degrees both ways, "log" is base 10 and "ln"
// the natural one. "round" takes halves away from zero, so round(2.5) is 3, although format()
// rounds halves to even.
const QHash<QString, Function> &functions()
{
    static const QHash<QString, Function> table = {
        {QStringLiteral("sqrt"), [](double x) { return std::sqrt(x); }},
        {QStringLiteral("cbrt"), [](double x) { return std::cbrt(x); }},
        {QStringLiteral("sin"), [](double x) { return std::sin(toRadians(x)); }},
        {QStringLiteral("cos"), [](double x) { return std::cos(toRadians(x)); }},
        {QStringLiteral("tan"), [](double x) { return std::tan(toRadians(x)); }},
        {QStringLiteral("asin"), [](double x) { return toDegrees(std::asin(x)); }},
        {QStringLiteral("acos"), [](double x) { return toDegrees(std::acos(x)); }},
        {QStringLiteral("atan"), [](double x) { return toDegrees(std::atan(x)); }},
        {QStringLiteral("ln"), [](double x) { return std::log(x); }},
        {QStringLiteral("log"), [](double x) { return std::log10(x); }},
        {QStringLiteral("log2"), [](double x) { return std::log2(x); }},
        {QStringLiteral("log10"), [](double x) { return std::log10(x); }},
        {QStringLiteral("abs"), [](double x) { return std::fabs(x); }},
        {QStringLiteral("round"), [](double x) { return std::round(x); }},
        {QStringLiteral("floor"), [](double x) { return std::floor(x); }},
        {QStringLiteral("ceil"), [](double x) { return std::ceil(x); }},
        {QStringLiteral("exp"), [](double x) { return std::exp(x); }},
    };
    return table;
}

// strtod in the "C" locale, whatever the process locale says. A literal is digits, points and
// an exponent: anything else (a digit of another script) makes it no number.
double parseDecimal(QStringView text, bool *ok)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    *ok = false;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return 0;
        bytes.push_back(char(c.unicode()));
    }
    char *end = nullptr;
    // strtod_l() stops at the first character it cannot use, so "1.2.3" ends early and fails the
    // check below. The check for empty text is needed because there the end equals the start. An
    // overflow such as 1e999 still counts as a number, infinity.
    const double v = strtod_l(bytes.c_str(), &end, cLocale);
    *ok = !bytes.empty() && end == bytes.c_str() + bytes.size();
    return v;
}

// One user-perceived character: a code point and the combining marks that follow it.
struct Glyph
{
    char32_t first = 0;
    qsizetype length = 0; // in code points
};

bool isMark(char32_t c)
{
    const auto cat = QChar::category(c);
    // The zero-width joiner is no mark by category but has to stay with the character before it.
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing
        || c == 0x200D;
}

// Walks whole glyphs over code points, so a character outside the 16-bit range counts as one.
// take(), takeInto() and skip() read at the position without a check and must not be called at the
// end.
class Cursor
{
public:
    explicit Cursor(const QString &text)
        : m_cps(text.toUcs4())
    { }
    [[nodiscard]] bool atEnd() const { return m_i >= m_cps.size(); }
    // The offset counts glyphs, not code points. Past the end the result has length 0, which
    // isNumeric(), isLetter() and is() all refuse, so looking ahead needs no end check.
    [[nodiscard]] Glyph glyph(qsizetype offset = 0) const
    {
        qsizetype i = m_i;
        for (qsizetype k = 0; k < offset && i < m_cps.size(); ++k)
            i += glyphAt(i).length;
        return i < m_cps.size() ? glyphAt(i) : Glyph {};
    }
    QString take()
    {
        QString s;
        takeInto(s);
        return s;
    }
    // Appends the glyph where take() would make a string of it: one allocation per token, not
    // one per character.
    void takeInto(QString &out)
    {
        const qsizetype length = glyphAt(m_i).length;
        for (qsizetype k = 0; k < length; ++k)
            out.append(QChar::fromUcs4(char32_t(m_cps[m_i + k])));
        m_i += length;
    }
    void skip() { m_i += glyphAt(m_i).length; }

private:
    [[nodiscard]] Glyph glyphAt(qsizetype i) const
    {
        Glyph g {m_cps[i], 1};
        while (i + g.length < m_cps.size() && isMark(m_cps[i + g.length]))
            ++g.length;
        return g;
    }
    QList<uint> m_cps;
    qsizetype m_i = 0;
};

// The same walk over text that is all ASCII, where every character is a glyph of its own.
class AsciiCursor
{
public:
    // Holds only a view: the text must outlive the cursor.
    explicit AsciiCursor(QStringView text)
        : m_text(text)
    { }
    [[nodiscard]] bool atEnd() const { return m_i >= m_text.size(); }
    [[nodiscard]] Glyph glyph(qsizetype offset = 0) const
    {
        const qsizetype i = m_i + offset;
        return i < m_text.size() ? Glyph {m_text[i].unicode(), 1} : Glyph {};
    }
    QString take()
    {
        QString s;
        takeInto(s);
        return s;
    }
    void takeInto(QString &out) { out.append(m_text[m_i++]); }
    void skip() { ++m_i; }

private:
    QStringView m_text;
    qsizetype m_i = 0;
};

bool isNumeric(const Glyph &g)
{
    return g.length > 0 && QChar::isNumber(g.first);
}
bool isLetter(const Glyph &g)
{
    return g.length > 0 && QChar::isLetter(g.first);
}
bool is(const Glyph &g, char32_t c)
{
    return g.length > 0 && g.first == c;
}

// Each round either consumes at least one glyph or throws, so the loop ends. Spaces, brackets and
// operators must be a single code point; one that carries a combining mark falls through to the
// error at the bottom.
template <typename Walk> QList<Token> tokenizeWith(Walk &cur)
{
    QList<Token> tokens;
    tokens.reserve(16);
    while (!cur.atEnd()) {
        const Glyph g = cur.glyph();
        if (g.length == 1 && QChar::isSpace(g.first)) {
            cur.skip();
            continue;
        }
        // Also true for digits of other scripts and signs like "½". They are gathered here and
        // then refused by parseDecimal(), so the error can show the whole literal.
        if (isNumeric(g) || (is(g, '.') && isNumeric(cur.glyph(1)))) {
            QString literal;
            literal.reserve(24);
            while (!cur.atEnd()) {
                const Glyph c = cur.glyph();
                if (isNumeric(c) || is(c, '.')) {
                    // Points are not counted here; a second one makes parseDecimal() fail.
                    cur.takeInto(literal);
                } else if (is(c, ',') && isNumeric(cur.glyph(1))) {
                    // Group size is not checked: "1,234" is 1234 and "1,2" is 12. A comma without
                    // a digit behind it ends the literal and is then reported as unexpected.
                    cur.skip(); // a digit-group separator
                } else {
                    break;
                }
            }
            // An "e" belongs to the number only if digits follow, with or without a sign: "2e3" is
            // 2000 and "2e-3" is 0.002. In "2e" it is left for the next round and becomes a name,
            // so the parser multiplies 2 by the constant.
            if (is(cur.glyph(), 'e')) {
                const Glyph next = cur.glyph(1);
                const bool signedExp = (is(next, '-') || is(next, '+')) && isNumeric(cur.glyph(2));
                if (isNumeric(next) || signedExp) {
                    cur.takeInto(literal);
                    if (signedExp)
                        cur.takeInto(literal);
                    while (!cur.atEnd() && isNumeric(cur.glyph()))
                        cur.takeInto(literal);
                }
            }
            bool ok = false;
            const double v = parseDecimal(literal, &ok);
            if (!ok)
                throw CalcError::unexpected(literal);
            tokens.append({Token::Type::number, v, {}});
            continue;
        }
        if (isLetter(g) || is(g, U'°')) {
            QString name;
            while (!cur.atEnd()) {
                const Glyph c = cur.glyph();
                // Digits may follow the first letter, which keeps "log2" and "log10" in one piece:
                // "log2 8" is a name and a number, "log28" a single unknown name.
                if (!(isLetter(c) || isNumeric(c) || is(c, U'°')))
                    break;
                cur.takeInto(name);
            }
            tokens.append({Token::Type::ident, 0, name});
            continue;
        }
        if (is(g, '(') && g.length == 1) {
            cur.skip();
            tokens.append({Token::Type::lparen, 0, {}});
            continue;
        }
        if (is(g, ')') && g.length == 1) {
            cur.skip();
            tokens.append({Token::Type::rparen, 0, {}});
            continue;
        }
        // The bound comes before the cast to char, which would otherwise cut "∪" (U+222A) down to
        // "*".
        if (g.length == 1 && g.first < 128 && QByteArrayView("+-*/^%").contains(char(g.first))) {
            tokens.append({Token::Type::op, 0, cur.take()});
            continue;
        }
        throw CalcError::unexpected(cur.take());
    }
    return tokens;
}

} // namespace

bool isAscii(QStringView text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

namespace Tokenizer {

QList<Token> tokenize(const QString &text)
{
    if (isAscii(text)) {
        AsciiCursor cur(text);
        return tokenizeWith(cur);
    }
    Cursor cur(text);
    return tokenizeWith(cur);
}

} // namespace Tokenizer

namespace {

// A percentage on the right of a plain number is a share of that number: 200 + 10% is 220, 200 -
// 10% is 180, 200 * 10% is 20 and 200 / 10% is 2000. With a percentage on the left, both sides
// count at their effective values. The result is never a percentage. The default cases mean
// division, and parseTerm() has ruled out a zero divisor by then.
Parser::Value combine(Parser::Value left, Parser::Value right, QChar op)
{
    double l = left.number;
    double r = right.number;
    if (left.isPercent) {
        l = left.effective();
        r = right.effective();
    } else if (right.isPercent) {
        const double p = right.number / 100.0;
        switch (op.unicode()) {
        case '+':
            return {l * (1 + p), false};
        case '-':
            return {l * (1 - p), false};
        case '*':
            return {l * p, false};
        default:
            return {l / p, false};
        }
    }
    switch (op.unicode()) {
    case '+':
        return {l + r, false};
    case '-':
        return {l - r, false};
    case '*':
        return {l * r, false};
    default:
        return {l / r, false};
    }
}

// Counts one level of nesting for as long as it lives; too many throw before the stack runs out.
class Nesting
{
public:
    explicit Nesting(int &depth)
        : m_depth(depth)
    {
        // Checked before counting: when a constructor throws, its destructor does not run, so the
        // depth stays balanced.
        if (m_depth >= Parser::kMaxDepth)
            throw CalcError::tooDeep();
        ++m_depth;
    }
    ~Nesting() { --m_depth; }
    // A copy would lower the depth a second time.
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;

private:
    int &m_depth;
};

// These words may not start an implied product: parseTerm() stops in front of them, and parseAll()
// names the word as unexpected.
bool endsTerm(const QString &word)
{
    return word == u"of" || word == u"off" || word == u"in" || word == u"to" || word == u"as";
}

} // namespace

// Null past the end, which isOp() and startsOperand() take as no match. The pointer stays valid
// while the position moves, as parsing does not change the token list.
const Token *Parser::peek(qsizetype offset) const
{
    const qsizetype i = m_pos + offset;
    return i < m_tokens.size() ? &m_tokens[i] : nullptr;
}

bool Parser::isOp(const Token *t, char op) const
{
    return t && t->type == Token::Type::op && t->text.size() == 1 && t->text[0] == QLatin1Char(op);
}

// Signs are left out on purpose: in "5% - 2" the "%" has to be a percentage, not a remainder by
// -2.
bool Parser::startsOperand(const Token *t) const
{
    return t && (t->type == Token::Type::number || t->type == Token::Type::ident || t->type == Token::Type::lparen);
}

Parser::Value Parser::parseAll()
{
    if (m_tokens.isEmpty())
        throw CalcError::notANumber();
    const Value v = parseExpression();
    // parseExpression() stops quietly at a token it has no use for, and only here does that become
    // an error: "2)" leaves the bracket, "50%%" the second "%".
    if (const Token *t = peek()) {
        switch (t->type) {
        case Token::Type::rparen:
            throw CalcError::unbalancedParentheses();
        case Token::Type::lparen:
            throw CalcError::unexpected(QStringLiteral("("));
        case Token::Type::op:
        case Token::Type::ident:
            throw CalcError::unexpected(t->text);
        case Token::Type::number:
            throw CalcError::unexpected(format(t->number, 6));
        }
    }
    return v;
}

Parser::Value Parser::parseExpression()
{
    Value left = parseTerm();
    while (isOp(peek(), '+') || isOp(peek(), '-')) {
        const QChar op = peek()->text[0];
        ++m_pos;
        // Works from left to right, so a percentage applies to the running total: 100 + 50 + 10%
        // is 150 * 1.1 = 165.
        left = combine(left, parseTerm(), op);
    }
    return left;
}

Parser::Value Parser::parseTerm()
{
    Value left = parsePower();
    for (;;) {
        const Token *t = peek();
        if (isOp(t, '*') || isOp(t, '/')) {
            const QChar op = t->text[0];
            ++m_pos;
            const Value right = parsePower();
            if (op == QLatin1Char('/') && right.effective() == 0)
                throw CalcError::divisionByZero();
            left = combine(left, right, op);
        } else if (isOp(t, '%') && startsOperand(peek(1))) {
            ++m_pos;
            const Value right = parsePower();
            if (right.number == 0)
                throw CalcError::divisionByZero();
            // The result takes the sign of the left side: -7 % 3 is -1.
            left = {std::fmod(left.number, right.number), false};
        } else if (t
            && (t->type == Token::Type::number || t->type == Token::Type::lparen
                || (t->type == Token::Type::ident && !endsTerm(t->text)))) {
            // An implied product ranks with "*" and "/" and also goes left to right: "1/2pi" is
            // (1/2) * pi. Two numbers in a row multiply too, so "2 3" is 6.
            left = combine(left, parsePower(), QLatin1Char('*'));
        } else {
            return left;
        }
    }
}

Parser::Value Parser::parsePower()
{
    // A sign binds tighter than the power, so -2^2 is (-2)^2 = 4.
    const Value base = parseUnary();
    if (!isOp(peek(), '^'))
        return base;
    ++m_pos;
    // The guard taken in parseUnary() for the base is already released here, so a long chain of
    // "^" needs a count of its own.
    const Nesting nesting(m_depth); // powers nest to the right
    // Recursing on the right side makes 2^3^2 equal 2^9 = 512, and a signed exponent like 2^-1
    // works because the recursion begins with parseUnary().
    const Value exponent = parsePower();
    return {std::pow(base.effective(), exponent.effective()), false};
}

Parser::Value Parser::parseUnary()
{
    // Brackets, signs and functions nest through here.
    const Nesting nesting(m_depth);
    if (isOp(peek(), '-')) {
        ++m_pos;
        const Value v = parseUnary();
        // The mark survives the sign: 200 + -10% is 200 * (1 - 0.1) = 180.
        return {-v.number, v.isPercent};
    }
    if (isOp(peek(), '+')) {
        ++m_pos;
        return parseUnary();
    }
    return parsePostfix();
}

Parser::Value Parser::parsePostfix()
{
    Value v = parsePrimary();
    if (isOp(peek(), '%') && !startsOperand(peek(1))) {
        ++m_pos;
        // Only marked, not divided by 100, because combine() needs to tell 10% from 0.1.
        v.isPercent = true;
    }
    return v;
}

Parser::Value Parser::parsePrimary()
{
    const Token *t = peek();
    if (!t)
        throw CalcError::notANumber();
    ++m_pos;
    switch (t->type) {
    case Token::Type::number:
        return {t->number, false};
    case Token::Type::lparen: {
        const Value inner = parseExpression();
        if (!peek() || peek()->type != Token::Type::rparen)
            throw CalcError::unbalancedParentheses();
        ++m_pos;
        // The percent mark passes out through brackets, so 200 + (10%) is also 220.
        return inner;
    }
    case Token::Type::rparen:
        throw CalcError::unbalancedParentheses();
    case Token::Type::op:
        throw CalcError::unexpected(t->text);
    case Token::Type::ident:
        break;
    }
    const QString &name = t->text;
    if (name == u"pi" || name == u"π")
        return {kPi, false};
    if (name == u"e")
        return {kE, false};
    if (name == u"ans" || name == u"answer" || name == u"prev" || name == u"last") {
        // Whichever of the four words was typed, the error names "ans".
        if (!m_previous)
            throw CalcError::unknownIdentifier(QStringLiteral("ans"));
        return {*m_previous, false};
    }
    const auto fn = functions().constFind(name);
    if (fn == functions().constEnd())
        throw CalcError::unknownIdentifier(name);
    const double result = (*fn)(parseFunctionArgument().effective());
    // Catches arguments outside the function's domain and overflow: sqrt(-1) is not a number,
    // ln(0) and exp(1000) are infinite.
    if (!std::isfinite(result))
        throw CalcError::notANumber();
    return {result, false};
}

// Brackets are read here rather than through parseUnary(), which would also take a "%" behind
// them: in "sqrt(16)%" the percent belongs to the result 4, not to 16. Without brackets the
// argument is one signed operand, so "sqrt 9 + 7" is 3 + 7 = 10.
Parser::Value Parser::parseFunctionArgument()
{
    if (peek() && peek()->type == Token::Type::lparen) {
        ++m_pos;
        const Value inner = parseExpression();
        if (!peek() || peek()->type != Token::Type::rparen)
            throw CalcError::unbalancedParentheses();
        ++m_pos;
        return inner;
    }
    return parseUnary();
}

} // namespace CalcEngine
