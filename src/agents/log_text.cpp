#include "agents/log_text.h"

#include <QTextBoundaryFinder>

namespace LogText {
namespace {

bool digits(std::string_view s, size_t pos, size_t count, int &out)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

std::optional<qint64> parseTimestamp(std::string_view s)
{
    int year, month, day, hour, minute, second;
    if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-'
        || !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute)
        || s[16] != ':' || !digits(s, 17, 2, second))
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    if (day > kDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0))
        return std::nullopt;
    size_t pos = 19;
    int millis = 0;
    if (s[pos] == '.') {
        ++pos;
        const size_t start = pos;
        int scale = 100;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            millis += (s[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start)
            return std::nullopt;
    }
    if (pos >= s.size())
        return std::nullopt;
    int offsetMinutes = 0;
    if (s[pos] == 'Z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        const int sign = s[pos] == '-' ? -1 : 1;
        int oh, om;
        if (!digits(s, pos + 1, 2, oh))
            return std::nullopt;
        size_t mpos = pos + 3;
        if (mpos < s.size() && s[mpos] == ':')
            ++mpos;
        if (!digits(s, mpos, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offsetMinutes = sign * (oh * 60 + om);
        pos = mpos + 2;
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    const qint64 days = daysFromCivil(year, unsigned(month), unsigned(day));
    const qint64 secs = days * 86400 + hour * 3600 + minute * 60 + second - qint64(offsetMinutes) * 60;
    return secs * 1000 + millis;
}

namespace {

constexpr size_t kFirstProbe = 1024;

// Where the text (line feeds already spaces, leading white space gone) is surely cut: its 90th
// character ends before a character that is not white space, so the whole holds a 91st. Grapheme
// boundaries depend only on what precedes them and the character at them, so those found before
// the end of this prefix are the whole text's.
std::optional<QString> cutOfPrefix(const QString &t)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, t);
    int count = 0;
    qsizetype cut89 = -1;
    for (qsizetype pos = finder.toNextBoundary(); pos != -1 && pos < t.size(); pos = finder.toNextBoundary()) {
        ++count;
        if (count == 89)
            cut89 = pos;
        if (count == 90) {
            for (qsizetype i = pos; i < t.size(); ++i)
                if (!t.at(i).isSpace())
                    return t.left(cut89) + QChar(0x2026);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

QString singleLine(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t = t.trimmed();
    if (t.size() < 91)
        return t; // fewer code units than 91 means fewer characters too
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, t);
    int count = 0;
    int cut89 = -1;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == 89)
            cut89 = int(finder.position());
        if (count >= 91)
            return t.left(cut89) + QChar(0x2026);
    }
    return t;
}

void ShownText::clear()
{
    m_bytes.clear();
    m_shown.clear();
    m_probeAt = kFirstProbe;
    m_any = false;
    m_decided = false;
}

void ShownText::append(const char *utf8, size_t size)
{
    if (size == 0)
        return;
    m_any = true;
    if (m_decided)
        return;
    if (m_bytes.empty()) {
        // Leading ASCII white space never shows; other white space goes at the next probe.
        while (size > 0 && (*utf8 == ' ' || (*utf8 >= '\t' && *utf8 <= '\r'))) {
            ++utf8;
            --size;
        }
    }
    m_bytes.append(utf8, size);
    if (m_probeAt == 0)
        m_probeAt = kFirstProbe;
    if (m_bytes.size() >= m_probeAt)
        probe();
}

void ShownText::probe()
{
    // Pieces may end inside a character: its start waits for its rest.
    size_t whole = m_bytes.size();
    for (size_t back = 1; back <= 3 && back <= m_bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(m_bytes[m_bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (length > back)
            whole = m_bytes.size() - back;
        break;
    }
    QString t = QString::fromUtf8(m_bytes.data(), qsizetype(whole));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    qsizetype lead = 0;
    while (lead < t.size() && t.at(lead).isSpace())
        ++lead;
    if (lead == t.size()) {
        m_bytes.clear(); // white space so far: none of it shows
        return;
    }
    if (auto cut = cutOfPrefix(t.mid(lead))) {
        m_shown = std::move(*cut);
        m_decided = true;
        m_bytes.clear();
        m_bytes.shrink_to_fit();
        return;
    }
    m_probeAt = m_bytes.size() * 2;
}

QString ShownText::result() const
{
    if (m_decided)
        return m_shown;
    return singleLine(QString::fromUtf8(m_bytes.data(), qsizetype(m_bytes.size())));
}

} // namespace LogText
