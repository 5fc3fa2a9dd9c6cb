#include "agents/record_scanner.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace RecordScan {
namespace {

constexpr size_t kMaxDepth = 1024;
constexpr quint64 kMaxDocument = 0xFFFFFFFFull;
constexpr size_t kKeyLimit = 64; // longer than any key a schema names
constexpr size_t kSignificantDigits = 800; // enough to round any decimal to a double correctly
constexpr qint64 kExponentCap = 999999999999999999;
constexpr quint32 kCandidateUnits = 120;

constexpr quint64 kHashPrime = (1ull << 61) - 1;
constexpr quint64 kHashBase = 0x1f3a6c29e5b7d4b1ull % kHashPrime;

__extension__ typedef unsigned __int128 Wide;

quint64 mulMod(quint64 a, quint64 b)
{
    const Wide p = static_cast<Wide>(a) * b;
    quint64 r = quint64(p & kHashPrime) + quint64(p >> 61);
    if (r >= kHashPrime)
        r -= kHashPrime;
    return r;
}

quint64 powMod(quint64 base, quint64 exponent)
{
    quint64 r = 1;
    while (exponent) {
        if (exponent & 1)
            r = mulMod(r, base);
        base = mulMod(base, base);
        exponent >>= 1;
    }
    return r;
}

// Keys whose values are identifiers or bookkeeping, never a title.
bool isStructuralKey(std::string_view key)
{
    switch (key.size()) {
    case 3:
        return key == "cwd";
    case 4:
        return key == "type" || key == "uuid" || key == "slug";
    case 7:
        return key == "version" || key == "agentId";
    case 8:
        return key == "leafUuid" || key == "userType";
    case 9:
        return key == "sessionId" || key == "messageId" || key == "requestId" || key == "timestamp"
            || key == "gitBranch";
    case 10:
        return key == "session_id" || key == "parentUuid";
    case 11:
        return key == "isSidechain";
    default:
        return false;
    }
}

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What may follow a number directly.
bool endsNumber(char c)
{
    return isWhite(c) || c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

size_t toUtf8(quint32 cp, char *out)
{
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

unsigned char uchar(char c)
{
    return static_cast<unsigned char>(c);
}

bool isSpecial(unsigned char c)
{
    return c == '"' || c == '\\' || c < 0x20;
}

// Which of the 64 bytes at p is a quote, a backslash or a control character (UTF-8 is checked
// apart, for the whole document).
quint64 specials(const char *p)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i low = _mm_set1_epi8(0x1F);
    quint64 mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
            _mm_cmpeq_epi8(_mm_max_epu8(v, low), low));
        mask |= quint64(quint32(_mm_movemask_epi8(hit))) << (16 * i);
    }
    return mask;
#else
    quint64 mask = 0;
    for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        mask |= quint64(c == '"' || c == '\\' || c < 0x20) << i;
    }
    return mask;
#endif
}

// The escapes that stand for one character by themselves.
bool isSimpleEscape(char e)
{
    return e == 'n' || e == '"' || e == '\\' || e == 't' || e == '/' || e == 'r' || e == 'b' || e == 'f';
}

// The first byte that ends a plain run inside a string: a quote, a backslash or a control character.
const char *findSpecial(const char *p, const char *end)
{
    while (end - p >= 64) {
        if (const quint64 any = specials(p))
            return p + __builtin_ctzll(any);
        p += 64;
    }
    for (; p < end; ++p)
        if (isSpecial(static_cast<unsigned char>(*p)))
            return p;
    return end;
}

// Where the UTF-8 character that starts at or before the end of data would end past it: the
// length of the cut tail (0 when the last character is whole, or the bytes are not UTF-8).
size_t cutTail(const char *data, size_t size)
{
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(data[size - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

namespace {

// h continued over data.
quint64 hashOn(quint64 h, const char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        h = mulMod(h, kHashBase) + quint64(static_cast<unsigned char>(data[i])) + 1;
        if (h >= kHashPrime)
            h -= kHashPrime;
    }
    return h;
}

} // namespace

void StringHash::feed(const char *data, size_t size)
{
    m_pending.append(data, size);
    if (m_pending.size() > 256)
        fold();
}

void StringHash::fold()
{
    m_value = hashOn(m_value, m_pending.data(), m_pending.size());
    m_length += m_pending.size();
    m_pending.clear();
}

void StringHash::clear()
{
    m_pending.clear();
    m_value = 0;
    m_length = 0;
}

quint64 StringHash::joined(const StringHash &a, char separator, const StringHash &b)
{
    // Keys of up to 256 bytes, nearly all, are never folded: FNV-1a over the joined bytes is
    // cheaper. Which way is taken depends on the joined length alone, so equal keys hash equal.
    const quint64 total = a.m_length + a.m_pending.size() + b.m_length + b.m_pending.size();
    if (total <= 256) {
        quint64 f = 1469598103934665603ull;
        auto feed = [&f](const char *data, size_t size) {
            for (size_t i = 0; i < size; ++i) {
                f ^= static_cast<unsigned char>(data[i]);
                f *= 1099511628211ull;
            }
        };
        feed(a.m_pending.data(), a.m_pending.size());
        feed(&separator, 1);
        feed(b.m_pending.data(), b.m_pending.size());
        f ^= f >> 33;
        f *= 0xff51afd7ed558ccdull;
        f ^= f >> 33;
        return f;
    }
    quint64 h = hashOn(a.m_value, a.m_pending.data(), a.m_pending.size());
    h = hashOn(h, &separator, 1);
    // (a + separator) shifted past b, plus b: the hash of the whole.
    const quint64 bLength = b.m_length + b.m_pending.size();
    h = mulMod(h, powMod(kHashBase, bLength)) + hashOn(b.m_value, b.m_pending.data(), b.m_pending.size());
    if (h >= kHashPrime)
        h -= kHashPrime;
    // Spread the 61 bits over 64, with the length in: equal hashes then need equal lengths too.
    quint64 x = h ^ ((a.m_length + a.m_pending.size() + bLength + 1) * 0x9e3779b97f4a7c15ull);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

void Record::reset()
{
    for (quint32 bits = touched; bits; bits &= bits - 1) {
        Slot &s = values[size_t(__builtin_ctz(bits))];
        s.kind = Kind::absent;
        s.allObjects = true;
        s.parts = 0;
        s.count = 0;
        s.text.clear();
        s.hash.clear();
        s.shown.clear();
    }
    touched = 0;
    titleCandidate.clear();
    hasTitleCandidate = false;
}

Scanner::Scanner()
{
    // The UTF-8 check picks its implementation for this machine at its first use: once, here,
    // before scanners on several threads use it.
    static const bool ready = simdjson::validate_utf8("{}", 2);
    Q_UNUSED(ready);
    m_stack.reserve(16);
    m_key.reserve(kKeyLimit);
}

void Scanner::begin(const Schema &schema, Record &record, ElementSink *sink)
{
    m_schema = &schema;
    m_record = &record;
    m_sink = sink;
    record.reset();
    m_stack.clear();
    m_state = State::Root;
    m_total = 0;
    m_target = {};
    m_inKey = false;
    m_escape = 0;
    m_utf8Have = 0;
}

bool Scanner::validUtf8(const char *data, size_t size)
{
    // A character cut by the end of the last piece is checked whole, with its rest from this one.
    if (m_utf8Have > 0) {
        const auto lead = static_cast<unsigned char>(m_utf8[0]);
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const size_t take = std::min(size, length - m_utf8Have);
        std::memcpy(m_utf8 + m_utf8Have, data, take);
        m_utf8Have = quint8(m_utf8Have + take);
        data += take;
        size -= take;
        if (m_utf8Have < length)
            return true;
        m_utf8Have = 0;
        if (!simdjson::validate_utf8(m_utf8, length))
            return false;
    }
    const size_t tail = cutTail(data, size);
    if (!simdjson::validate_utf8(data, size - tail))
        return false;
    std::memcpy(m_utf8, data + size - tail, tail);
    m_utf8Have = quint8(tail);
    return true;
}

void Scanner::feed(const char *data, size_t size)
{
    m_total += size;
    if (m_state == State::Failed)
        return;
    if (!validUtf8(data, size)) {
        fail();
        return;
    }
    const char *p = data;
    const char *end = data + size;
    while (p < end) {
        switch (m_state) {
        case State::String:
            p = string(p, end);
            break;
        case State::Number:
            p = number(p, end);
            break;
        case State::Literal:
            p = literal(p, end);
            break;
        case State::Failed:
            return;
        default:
            p = structural(p, end);
            break;
        }
    }
}

bool Scanner::finish()
{
    // A character still cut at the end is not UTF-8.
    return m_state == State::Done && m_utf8Have == 0 && m_total <= kMaxDocument;
}

const char *Scanner::structural(const char *p, const char *end)
{
    while (p < end) {
        const char c = *p;
        if (isWhite(c)) {
            ++p;
            continue;
        }
        switch (m_state) {
        case State::Root:
            if (c != '{') {
                fail();
                return end;
            }
            ++p;
            push({true, Mode::fields, false, false, m_schema, m_record, nullptr});
            m_state = State::KeyOrEnd;
            continue;
        case State::KeyOrEnd:
            if (c == '}') {
                ++p;
                closeContainer();
                continue;
            }
            [[fallthrough]];
        case State::Key:
            if (c != '"') {
                fail();
                return end;
            }
            if (readKeyInPlace(p, end))
                continue;
            return p;
        case State::Colon:
            if (c != ':') {
                fail();
                return end;
            }
            ++p;
            m_state = State::Value;
            continue;
        case State::ValueOrEnd:
            if (c == ']') {
                ++p;
                closeContainer();
                continue;
            }
            [[fallthrough]];
        case State::Value:
            ++p;
            startValue(c);
            if (m_state != State::KeyOrEnd && m_state != State::ValueOrEnd && m_state != State::AfterValue)
                return failed() ? end : p;
            continue;
        case State::AfterValue:
            if (!afterValue(c)) {
                fail();
                return end;
            }
            ++p;
            continue;
        default: // Done: only white space may follow
            fail();
            return end;
        }
    }
    return p;
}

// p is at a key's opening quote. Most keys are short and plain: one is read in place when all
// of it is here (true, p past its closing quote). Otherwise it is read as a string (false, p
// past its opening quote).
inline bool Scanner::readKeyInPlace(const char *&p, const char *end)
{
    const Frame &top = m_stack.back();
    const bool keep = top.mode == Mode::fields || top.mode == Mode::part;
    const char *const start = p + 1;
    const char *q = start;
    for (const char *stop = std::min(end, start + kKeyLimit + 1); q < stop && !isSpecial(uchar(*q));)
        ++q;
    if (q < end && *q == '"') {
        p = q + 1;
        if (keep) {
            m_key.assign(start, q);
            m_keyTooLong = false;
            keyDone();
        } else {
            m_state = State::Colon;
        }
        return true;
    }
    m_inKey = true;
    m_capture = keep;
    m_key.clear();
    m_keyTooLong = false;
    m_state = State::String;
    ++p;
    return false;
}

// After a value: a comma, or the close of the container it is in. False on anything else.
inline bool Scanner::afterValue(char c)
{
    const bool object = m_stack.back().object;
    if (c == ',') {
        m_state = object ? State::Key : State::Value;
        return true;
    }
    if (c == (object ? '}' : ']')) {
        closeContainer();
        return true;
    }
    return false;
}

bool Scanner::push(const Frame &frame)
{
    if (m_stack.size() >= kMaxDepth) {
        fail();
        return false;
    }
    m_stack.push_back(frame);
    return true;
}

void Scanner::startValue(char c)
{
    Frame &top = m_stack.back();
    Target t = m_target;
    m_target = {};
    if (!top.object && (top.mode == Mode::elements || top.mode == Mode::parts)) {
        // An element of an array whose elements are read one by one.
        if (c != '{') {
            top.slot->allObjects = false;
        } else {
            const Frame frame = top.mode == Mode::elements
                ? Frame {true, Mode::fields, true, false, top.schema, &m_element, top.slot}
                : Frame {true, Mode::part, false, false, nullptr, top.record, top.slot};
            if (frame.element)
                m_element.reset();
            if (push(frame))
                m_state = State::KeyOrEnd;
            return;
        }
    }
    const Take take = t.field ? t.field->take : Take::kind;
    switch (c) {
    case '"':
        startString(t, take);
        return;
    case '{':
        if (t.slot && t.field)
            t.slot->kind = Kind::object;
        if (push(take == Take::object ? Frame {true, Mode::fields, false, false, t.field->child, t.record, nullptr}
                                      : Frame {true, Mode::skip}))
            m_state = State::KeyOrEnd;
        return;
    case '[':
        if (t.slot && t.field)
            t.slot->kind = Kind::array;
        if (push(take == Take::objects ? Frame {false, Mode::elements, false, false, t.field->child, t.record, t.slot}
                    : take == Take::content ? Frame {false, Mode::parts, false, false, nullptr, t.record, t.slot}
                                            : Frame {false, Mode::skip}))
            m_state = State::ValueOrEnd;
        return;
    case 't':
    case 'f':
    case 'n':
        if (t.slot && t.field)
            t.slot->kind = Kind::literal;
        m_literal = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
        m_state = State::Literal;
        return;
    default:
        break;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        startNumber(t, take, c);
        return;
    }
    fail();
}

void Scanner::startString(const Target &t, Take take)
{
    if (t.slot && t.field)
        t.slot->kind = Kind::string;
    m_toText = nullptr;
    m_toHash = nullptr;
    m_toShown = nullptr;
    if (t.partText) {
        if (t.slot->parts++ > 0)
            t.slot->shown.append(" ", 1);
        m_toShown = &t.slot->shown;
    } else if (t.field) {
        if (take == Take::text)
            m_toText = &t.slot->text;
        else if (take == Take::hash)
            m_toHash = &t.slot->hash;
        else if (take == Take::shown || take == Take::content)
            m_toShown = &t.slot->shown;
    }
    // Only a string under a key that is not bookkeeping can be a title of last resort.
    m_candidateOn = t.candidate && (m_keyTooLong || !isStructuralKey(m_key));
    m_candidateUnits = 0;
    if (m_candidateOn)
        t.record->titleCandidate.clear();
    m_candidateRecord = t.record;
    m_inKey = false;
    m_capture = m_toText || m_toHash || m_toShown || m_candidateOn;
    m_state = State::String;
}

// c is the number's first character: a minus or a digit.
void Scanner::startNumber(const Target &t, Take take, char c)
{
    if (t.slot && t.field)
        t.slot->kind = Kind::number;
    m_countSlot = take == Take::count ? t.slot : nullptr;
    m_negative = c == '-';
    m_isFloat = false;
    m_intDigits = 0;
    m_intValue = 0;
    m_intOverflow = false;
    m_leadingZeros = 0;
    m_nonZeroSeen = false;
    m_significant.clear();
    m_sticky = false;
    m_expNegative = false;
    m_exponent = 0;
    m_num = 1; // a digit is due
    m_state = State::Number;
    if (!m_negative)
        (void)number(&c, &c + 1);
}

void Scanner::closeContainer()
{
    const Frame frame = m_stack.back();
    m_stack.pop_back();
    // An element's own object: the one pushed by an elements array, whose record is the element.
    if (frame.element && m_sink)
        m_sink->element(m_element);
    if (m_stack.empty()) {
        m_state = State::Done;
        return;
    }
    m_state = State::AfterValue;
}

void Scanner::keyDone()
{
    m_inKey = false;
    m_state = State::Colon;
    Frame &top = m_stack.back();
    if (m_keyTooLong && top.mode != Mode::fields)
        return;
    const std::string_view key = m_keyTooLong ? std::string_view() : std::string_view(m_key);
    if (top.mode == Mode::part) {
        if (!m_keyTooLong && key == "text" && !top.textSeen) {
            top.textSeen = true;
            m_target = {nullptr, top.record, top.slot, false, true};
        }
        return;
    }
    if (top.mode != Mode::fields)
        return;
    Target t;
    t.record = top.record;
    if (!m_keyTooLong) {
        for (const Field &f : top.schema->fields) {
            if (f.key.size() != key.size() || f.key[0] != key[0] || f.key != key)
                continue;
            const quint32 bit = 1u << f.slot;
            if (!(top.record->touched & bit)) {
                top.record->touched |= bit;
                t.field = &f;
                t.slot = &top.record->values[f.slot];
            }
            break;
        }
    }
    t.candidate = top.schema->titleCandidate && !top.record->hasTitleCandidate;
    m_target = t;
}

void Scanner::stringDone()
{
    if (m_inKey) {
        keyDone();
        return;
    }
    if (m_candidateOn && m_candidateUnits >= 4) {
        m_candidateRecord->hasTitleCandidate = true;
    } else if (m_candidateOn) {
        m_candidateRecord->titleCandidate.clear();
    }
    m_candidateOn = false;
    m_state = State::AfterValue;
}

void Scanner::deliver(const char *data, size_t size)
{
    if (size == 0)
        return;
    if (m_inKey) {
        if (m_keyTooLong || m_key.size() + size > kKeyLimit)
            m_keyTooLong = true;
        else
            m_key.append(data, size);
        return;
    }
    if (m_toText)
        m_toText->append(data, size);
    else if (m_toHash)
        m_toHash->feed(data, size);
    else if (m_toShown)
        m_toShown->append(data, size);
    if (m_candidateOn) {
        for (size_t i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            if ((b & 0xC0) != 0x80)
                m_candidateUnits += b >= 0xF0 ? 2 : 1;
        }
        if (m_candidateUnits >= kCandidateUnits) {
            m_candidateOn = false;
            m_candidateRecord->titleCandidate.clear();
        } else {
            m_candidateRecord->titleCandidate.append(data, size);
        }
    }
}

bool Scanner::escape(char c)
{
    char out[4];
    if (m_escape == 1) {
        char plain = 0;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            plain = c;
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u':
            m_escape = 2;
            m_code = 0;
            return true;
        default:
            return false;
        }
        m_escape = 0;
        if (m_capture)
            deliver(&plain, 1);
        return true;
    }
    if (m_escape == 6 || m_escape == 7) {
        if (c != (m_escape == 6 ? '\\' : 'u'))
            return false;
        if (++m_escape == 8)
            m_code = 0;
        return true;
    }
    const int v = hexValue(c);
    if (v < 0)
        return false;
    m_code = m_code * 16 + quint32(v);
    if (m_escape == 5) { // the fourth digit of the first \u
        if (m_code >= 0xD800 && m_code < 0xDC00) {
            m_high = m_code;
            m_escape = 6;
            return true;
        }
        if (m_code >= 0xDC00 && m_code <= 0xDFFF)
            return false; // a low half alone
        m_escape = 0;
        if (m_capture)
            deliver(out, toUtf8(m_code, out));
        return true;
    }
    if (m_escape == 11) { // the fourth digit of the low half
        if (m_code < 0xDC00 || m_code > 0xDFFF)
            return false;
        const quint32 cp = (((m_high - 0xD800) << 10) | (m_code - 0xDC00)) + 0x10000;
        m_escape = 0;
        if (m_capture)
            deliver(out, toUtf8(cp, out));
        return true;
    }
    ++m_escape;
    return true;
}

// Reads on through an escape under way (m_escape set) as far as the piece goes. False on a bad
// escape: the document has failed and p is at the end.
bool Scanner::readEscape(const char *&p, const char *end)
{
    while (p < end && m_escape) {
        if (!escape(*p++)) {
            fail();
            p = end;
            return false;
        }
    }
    return true;
}

// p is at a quote, a backslash or a control character inside a string. True when reading the
// string stops here: p is past its closing quote, or at the end (a control character, a bad
// escape, or an escape cut by the end of the piece). False with p past a whole escape.
bool Scanner::stringSpecial(const char *&p, const char *end)
{
    if (*p == '"') {
        stringDone();
        ++p;
        return true;
    }
    if (*p != '\\') { // a control character
        fail();
        p = end;
        return true;
    }
    ++p;
    m_escape = 1;
    if (!readEscape(p, end) || m_escape) {
        p = end;
        return true;
    }
    return false;
}

const char *Scanner::string(const char *p, const char *end)
{
    // An escape cut by the end of the last piece.
    if (!readEscape(p, end))
        return end;
    if (!m_capture)
        return skipString(p, end);
    const char *run = p;
    for (;;) {
        p = findSpecial(p, end);
        deliver(run, size_t(p - run));
        if (p == end || stringSpecial(p, end))
            return p;
        run = p;
    }
}

// A string nothing keeps, only checked: 64 bytes at a time, the common escapes passed over in place.
const char *Scanner::skipString(const char *p, const char *end)
{
    for (;;) {
        bool stop = false;
        while (!stop && end - p >= 64) {
            for (quint64 hits = specials(p); hits;) {
                const int i = __builtin_ctzll(hits);
                const char c = p[i];
                if (c == '"') {
                    stringDone();
                    return p + i + 1;
                }
                if (c != '\\') {
                    fail(); // a control character
                    return end;
                }
                // A backslash: its escape is passed over here when it is whole in this block and
                // not half of a surrogate pair.
                int length = 0;
                if (i < 63 && isSimpleEscape(p[i + 1])) {
                    length = 2;
                } else if (i < 58 && p[i + 1] == 'u') {
                    const int a = hexValue(p[i + 2]), b = hexValue(p[i + 3]), c2 = hexValue(p[i + 4]),
                              d = hexValue(p[i + 5]);
                    if ((a | b | c2 | d) < 0) {
                        fail();
                        return end;
                    }
                    const int code = a << 12 | b << 8 | c2 << 4 | d;
                    if (code < 0xD800 || code > 0xDFFF)
                        length = 6;
                }
                if (length == 0) {
                    p += i;
                    stop = true;
                    break;
                }
                hits = i + length >= 64 ? 0 : hits & (~0ull << (i + length));
            }
            if (!stop)
                p += 64;
        }
        // One special at a time: the last bytes of the piece, a \u escape, an escape across blocks.
        p = findSpecial(p, end);
        if (p == end || stringSpecial(p, end))
            return p;
    }
}

inline void Scanner::significantDigit(char d)
{
    if (!m_nonZeroSeen) {
        if (d == '0') {
            ++m_leadingZeros;
            return;
        }
        m_nonZeroSeen = true;
    }
    if (m_significant.size() < kSignificantDigits)
        m_significant.push_back(d);
    else if (d != '0')
        m_sticky = true;
}

// Takes c as the next digit or exponent sign of the number in the state it is in (m_num).
inline Scanner::NumberStep Scanner::numberDigit(char c)
{
    const bool digit = c >= '0' && c <= '9';
    switch (m_num) {
    case 1: // the first digit of the integer part is due
    case 2: // after the first digit
        if (m_num == 2 && !digit)
            return NumberStep::notTaken;
        if (!digit || (m_num == 2 && m_intDigits == 1 && m_intValue == 0))
            return NumberStep::bad; // no digit, or a leading zero
        ++m_intDigits;
        if (__builtin_mul_overflow(m_intValue, 10u, &m_intValue)
            || __builtin_add_overflow(m_intValue, quint64(c - '0'), &m_intValue))
            m_intOverflow = true;
        significantDigit(c);
        m_num = 2;
        return NumberStep::taken;
    case 3: // after the point: a digit is due
    case 4: // fraction digits
        if (digit) {
            significantDigit(c);
            m_num = 4;
            return NumberStep::taken;
        }
        return m_num == 3 ? NumberStep::bad : NumberStep::notTaken;
    case 5: // after the e: a sign or a digit
        if (c == '+' || c == '-') {
            m_expNegative = c == '-';
            m_num = 6;
            return NumberStep::taken;
        }
        [[fallthrough]];
    case 6: // an exponent digit is due
    case 7: // exponent digits
        if (digit) {
            m_exponent = m_exponent >= kExponentCap / 10 ? kExponentCap : m_exponent * 10 + (c - '0');
            m_num = 7;
            return NumberStep::taken;
        }
        return m_num != 7 ? NumberStep::bad : NumberStep::notTaken;
    default:
        return NumberStep::notTaken;
    }
}

const char *Scanner::number(const char *p, const char *end)
{
    for (; p < end; ++p) {
        const char c = *p;
        const NumberStep step = numberDigit(c);
        if (step == NumberStep::taken)
            continue;
        if (step == NumberStep::bad) {
            fail();
            return end;
        }
        // Here c is not part of the number so far.
        if (m_num == 2 && c == '.') {
            m_isFloat = true;
            m_num = 3;
            continue;
        }
        if ((m_num == 2 || m_num == 4) && (c == 'e' || c == 'E')) {
            m_isFloat = true;
            m_num = 5;
            continue;
        }
        if (!endsNumber(c)) {
            fail();
            return end;
        }
        numberDone();
        return p;
    }
    return end;
}

void Scanner::numberDone()
{
    m_state = State::AfterValue;
    qint64 count = 0;
    if (!m_isFloat) {
        if (m_negative) {
            if (m_intDigits > 19 || m_intOverflow || m_intValue > quint64(std::numeric_limits<qint64>::max()) + 1) {
                fail();
                return;
            }
        } else {
            if (m_intDigits > 20 || m_intOverflow) {
                fail();
                return;
            }
            if (m_intValue <= quint64(std::numeric_limits<qint64>::max()))
                count = qint64(m_intValue);
        }
    } else if (m_nonZeroSeen) {
        // value = 0.<significant digits> x 10^decimal
        const qint64 exponent = m_expNegative ? -m_exponent : m_exponent;
        const qint64 decimal = qint64(m_intDigits) - qint64(m_leadingZeros) + exponent;
        if (decimal > 400) {
            fail(); // infinite
            return;
        }
        if (decimal >= -400) {
            std::string text = "0.";
            text += m_significant;
            if (m_sticky)
                text += '1'; // digits dropped past the kept ones round as they should
            text += 'e';
            text += std::to_string(decimal);
            double d = 0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
            if (r.ec == std::errc::result_out_of_range) {
                if (decimal > 0) {
                    fail();
                    return;
                }
                d = 0;
            }
            if (!std::isfinite(d)) {
                fail();
                return;
            }
            if (!m_negative && std::floor(d) == d && d < 9.2e18)
                count = qint64(d);
        }
    }
    if (m_countSlot)
        m_countSlot->count = count;
    m_countSlot = nullptr;
}

const char *Scanner::literal(const char *p, const char *end)
{
    for (; p < end && *m_literal; ++p, ++m_literal) {
        if (*p != *m_literal) {
            fail();
            return end;
        }
    }
    if (!*m_literal)
        m_state = State::AfterValue;
    return p;
}

} // namespace RecordScan
