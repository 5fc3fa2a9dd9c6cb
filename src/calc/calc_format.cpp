/*
 * Works on the decimal digits of a double instead of its binary value. format() answers the
 * special values itself, picks the notation by magnitude and hands over to decimalText() or
 * scientificText(). Both take the shortest digits, round them, strip trailing zeros and only then
 * lay out the text, since rounding can create new zeros and can move the decimal point.
 */
#include "calc/calc_engine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// A positive decimal 0.d1d2d3... × 10^point, digits without leading zeros.
struct Decimal
{
    std::string digits;
    // 1234.5 is digits 12345 with point 4; 0.05 is digit 5 with point -1.
    int point = 0;
};

// The shortest digits that read back as the same double.
Decimal shortestDigits(double magnitude)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, magnitude, std::chars_format::scientific);
    *res.ptr = '\0';
    Decimal d;
    const char *c = buf;
    for (; c != res.ptr && *c != 'e'; ++c) {
        if (*c != '.')
            d.digits.push_back(*c);
    }
    // The exponent counts from behind the first digit and point from in front of it, hence the 1:
    // "1.2345e+03" gives 3 + 1 = 4. atoi() relies on the terminator written above.
    d.point = (c != res.ptr ? std::atoi(c + 1) : 0) + 1;
    return d;
}

// Keeps `keep` leading digits, rounding half to even; an empty result is zero.
void roundDigits(Decimal &d, int keep)
{
    const int n = static_cast<int>(d.digits.size());
    if (keep >= n)
        return;
    // The first digit lies beyond the place after the last kept one, so the value is below half a
    // unit: 0.0004 with two decimals has point -3 and keep -1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const char first = d.digits[static_cast<std::size_t>(keep)];
    bool up = first > '5';
    // A tie only if nothing but zeros follow. 2.675 to two decimals keeps 267, whose 7 is odd, and
    // becomes 2.68; 2.5 to none stays 2.
    if (first == '5') {
        bool beyond = false;
        for (int i = keep + 1; i < n; ++i)
            beyond = beyond || d.digits[static_cast<std::size_t>(i)] != '0';
        const bool lastOdd = keep > 0 && ((d.digits[static_cast<std::size_t>(keep - 1)] - '0') % 2 == 1);
        up = beyond || lastOdd;
    }
    d.digits.resize(static_cast<std::size_t>(keep));
    if (!up)
        return;
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
        d.digits[static_cast<std::size_t>(i)] = '0';
        --i;
    }
    if (i >= 0) {
        ++d.digits[static_cast<std::size_t>(i)];
    } else {
        // Every kept digit was a 9, or none was kept: 9.996 to two decimals turns 999 into 1000
        // and point from 1 to 2, which reads 10.
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
    }
}

void stripTrailingZeros(Decimal &d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Appends the whole part with a comma between groups of three.
void appendGrouped(std::string &out, const std::string &integer)
{
    const auto n = integer.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.push_back(',');
        out.push_back(integer[i]);
    }
}

QString decimalText(double value, int maxFraction)
{
    Decimal d = shortestDigits(std::fabs(value));
    roundDigits(d, d.point + std::max(maxFraction, 0));
    stripTrailingZeros(d);
    // Tested before the sign is written, so -0.001 with two decimals gives "0", not "-0".
    if (d.digits.empty())
        return QStringLiteral("0");
    std::string integer;
    std::string fraction;
    if (d.point <= 0) {
        integer = "0";
        fraction = std::string(static_cast<std::size_t>(-d.point), '0') + d.digits;
    } else if (static_cast<int>(d.digits.size()) <= d.point) {
        integer = d.digits + std::string(static_cast<std::size_t>(d.point) - d.digits.size(), '0');
    } else {
        integer = d.digits.substr(0, static_cast<std::size_t>(d.point));
        fraction = d.digits.substr(static_cast<std::size_t>(d.point));
    }
    // Laid out in bytes and made a string once.
    std::string out;
    out.reserve(1 + integer.size() * 4 / 3 + 1 + fraction.size());
    if (value < 0)
        out.push_back('-');
    appendGrouped(out, integer);
    if (!fraction.empty()) {
        out.push_back('.');
        out += fraction;
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString scientificText(double value)
{
    Decimal d = shortestDigits(std::fabs(value));
    roundDigits(d, 6);
    stripTrailingZeros(d);
    QString out = value < 0 ? QStringLiteral("-") : QString();
    // A digit is sure to exist, because format() has already answered zero.
    out += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1)
        out += QLatin1Char('.') + QString::fromLatin1(d.digits.data() + 1, static_cast<qsizetype>(d.digits.size() - 1));
    out += QLatin1Char('e') + QString::number(d.point - 1);
    return out;
}

} // namespace

namespace CalcEngine {

QString format(double value, int maxFraction)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    // Tested before rounding, so a value just under 1e15 may still round up to it and stay in
    // grouped decimals.
    if (magnitude >= 1e-6 && magnitude < 1e15)
        return decimalText(value, maxFraction);
    return scientificText(value);
}

} // namespace CalcEngine
