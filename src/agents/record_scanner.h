#pragma once

#include "agents/log_text.h"

#include <QtGlobal>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads one JSON document fed in pieces of any size and keeps only the fields a schema names:
// every other value is checked and passed over without being copied, so a line of megabytes of
// tool output costs one pass over its bytes and no memory. A document is accepted exactly when
// it is one JSON object under the rules the logs were always read with: RFC 8259 syntax, UTF-8
// throughout, no control characters in strings, escapes that name whole characters, numbers
// that are finite (integers within 64 bits), at most 1024 nested containers, at most 4 GiB. A
// key named twice counts at its first place.
namespace RecordScan {

// How the value of a named field is kept.
enum class Take : quint8 {
    kind, // only that the key is there, and the kind of its value
    text, // a string, whole
    hash, // a string's hash, for de-duplication keys
    shown, // a string in its single-line shown form (prompts, titles)
    count, // a token count: an integral number, 0 for anything else
    object, // an object: its fields by the child schema, into the same record
    objects, // an array of objects: each one a record of the child schema, handed to the sink
    content, // a string, or an array of objects whose "text" strings are joined by spaces
};

enum class Kind : quint8 { absent, string, number, literal, object, array };

struct Schema;

struct Field
{
    std::string_view key;
    Take take;
    quint8 slot = 0; // where the record keeps it
    const Schema *child = nullptr; // for object and objects
};

struct Schema
{
    std::span<const Field> fields;
    // The record also keeps the first string value of 4 to 119 UTF-16 units under a key that is
    // not a structural one (an id, a time, a path…), a title of last resort.
    bool titleCandidate = false;
};

// A string's polynomial hash modulo 2^61-1, with its length: the hash of two strings joined is
// computed from theirs, so keys can be hashed as they stream by, in any order. Short strings are
// only kept, and hashed when asked.
class StringHash
{
public:
    void feed(const char *data, size_t size);
    void clear();
    // The hash of a + separator + b.
    [[nodiscard]] static quint64 joined(const StringHash &a, char separator, const StringHash &b);

private:
    void fold();
    std::string m_pending; // bytes not hashed yet
    quint64 m_value = 0; // hash of the bytes before them
    quint64 m_length = 0;
};

struct Slot
{
    Kind kind = Kind::absent;
    bool allObjects = true; // an array whose elements are all objects
    quint32 parts = 0; // strings joined so far (content)
    qint64 count = 0;
    std::string text;
    StringHash hash;
    LogText::ShownText shown;
};

constexpr int kSlots = 24;

struct Record
{
    std::array<Slot, kSlots> values;
    quint32 touched = 0; // slots set since the last reset
    std::string titleCandidate;
    bool hasTitleCandidate = false;

    [[nodiscard]] const Slot &operator[](int i) const { return values[size_t(i)]; }
    [[nodiscard]] bool has(int i, Kind kind) const { return values[size_t(i)].kind == kind; }
    void reset();
};

// Receives each element of an objects field as it closes; whether the document was valid, and
// whether every element was an object, is known only when the document ends.
class ElementSink
{
public:
    virtual ~ElementSink() = default;
    virtual void element(const Record &record) = 0;
};

class Scanner
{
public:
    Scanner();

    // Starts a document read by schema into record (reset first); elements of an objects field
    // go to sink.
    void begin(const Schema &schema, Record &record, ElementSink *sink = nullptr);
    // The document's next bytes.
    void feed(const char *data, size_t size);
    // Ends the document: true when it was one valid JSON object.
    [[nodiscard]] bool finish();
    // The document can no longer be a valid object: the rest need not be fed.
    [[nodiscard]] bool failed() const { return m_state == State::Failed; }

private:
    enum class State : quint8 {
        Root,
        KeyOrEnd,
        Key,
        Colon,
        Value,
        ValueOrEnd,
        AfterValue,
        String,
        Number,
        Literal,
        Done,
        Failed, // no longer a valid object
    };
    enum class Mode : quint8 { skip, fields, elements, parts, part };
    struct Frame
    {
        bool object = true;
        Mode mode = Mode::skip;
        bool element = false; // fields: an element's own object, handed to the sink when it closes
        bool textSeen = false; // part: its "text" key was met
        const Schema *schema = nullptr;
        Record *record = nullptr;
        Slot *slot = nullptr; // elements, parts, part: the field the array belongs to
    };
    // Where the value after a key goes.
    struct Target
    {
        const Field *field = nullptr;
        Record *record = nullptr;
        Slot *slot = nullptr;
        bool candidate = false; // may be the record's title candidate
        bool partText = false; // the "text" of a content part
    };

    void fail() { m_state = State::Failed; }
    const char *structural(const char *p, const char *end);
    bool validUtf8(const char *data, size_t size);
    const char *string(const char *p, const char *end);
    const char *skipString(const char *p, const char *end);
    bool stringSpecial(const char *&p, const char *end);
    bool readEscape(const char *&p, const char *end);
    enum class NumberStep : quint8 { taken, notTaken, bad };
    const char *number(const char *p, const char *end);
    NumberStep numberDigit(char c);
    void significantDigit(char d);
    const char *literal(const char *p, const char *end);
    void startValue(char c);
    void startString(const Target &t, Take take);
    void startNumber(const Target &t, Take take, char c);
    bool readKeyInPlace(const char *&p, const char *end);
    bool afterValue(char c);
    bool push(const Frame &frame);
    void closeContainer();
    void keyDone();
    void stringDone();
    void numberDone();
    void deliver(const char *data, size_t size);
    bool escape(char c);

    State m_state = State::Done;
    std::vector<Frame> m_stack;
    const Schema *m_schema = nullptr;
    Record *m_record = nullptr;
    ElementSink *m_sink = nullptr;
    Record m_element;
    quint64 m_total = 0;

    // The value being read.
    Target m_target;
    bool m_inKey = false;
    bool m_capture = false; // the current string's characters go somewhere
    std::string *m_toText = nullptr;
    StringHash *m_toHash = nullptr;
    LogText::ShownText *m_toShown = nullptr;
    Record *m_candidateRecord = nullptr;
    std::string m_key;
    bool m_keyTooLong = false;
    quint32 m_candidateUnits = 0;
    bool m_candidateOn = false;

    // Inside a string: a pending escape.
    quint8 m_escape = 0; // 0 none; 1 after a backslash; 2-5 hex digits; 6 '\' of a low half; 7 'u'; 8-11 its hex
    quint32 m_code = 0;
    quint32 m_high = 0;
    // The start of a UTF-8 character cut by the end of the last piece, checked with its rest.
    char m_utf8[4] = {};
    quint8 m_utf8Have = 0;

    // A number: its shape, and enough of it to tell whether it is finite and what it counts.
    quint8 m_num = 0; // the number's state
    Slot *m_countSlot = nullptr;
    bool m_negative = false;
    bool m_isFloat = false;
    quint32 m_intDigits = 0;
    quint64 m_intValue = 0;
    bool m_intOverflow = false;
    quint64 m_leadingZeros = 0;
    bool m_nonZeroSeen = false;
    std::string m_significant;
    bool m_sticky = false;
    bool m_expNegative = false;
    qint64 m_exponent = 0;

    // A literal: the rest of true, false or null still due.
    const char *m_literal = nullptr;
};

} // namespace RecordScan
