/*
 * Picks the translations of a given set of messages out of a compiled gettext catalogue. Parsing
 * learns the byte order from the magic number, checks that both string tables fit, then walks the
 * entries and copies what belongs to a wanted message. A bad table or an entry pointing outside
 * the bytes refuses the whole catalogue. Lookups afterwards use these copies alone, so they know
 * just the messages named at parsing. The locations part turns the locale environment into ordered
 * languages and folders, and those into the paths of existing catalogues.
 */
#include "platform/files/message_catalog.h"

#include "platform/files/whole_file.h"

#include <QByteArrayView>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr quint32 kMagic = 0x950412de;
constexpr char kContextEnd = '\x04';

class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    { }
    // The 32-bit word at offset, in the file's byte order; nothing past the end.
    [[nodiscard]] std::optional<quint32> word(quint64 offset) const
    {
        // Offsets are 32-bit file values widened to 64 bits, so these sums cannot wrap round and
        // slip past the check.
        if (offset + 4 > static_cast<quint64>(m_bytes.size()))
            return std::nullopt;
        const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + offset);
        // The bytes 01 00 00 00 give 1 when not swapped and 0x01000000 when swapped.
        return m_swapped ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                         : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
    }
    // The string a table entry at offset describes, in place; nothing when it points outside the
    // file. Entries may overlap: nothing is copied here.
    [[nodiscard]] std::optional<QByteArrayView> string(quint64 offset) const
    {
        // A table entry is two words: the length, then where the string starts.
        const auto length = word(offset);
        const auto start = word(offset + 4);
        if (!length || !start || quint64(*start) + *length > static_cast<quint64>(m_bytes.size()))
            return std::nullopt;
        return QByteArrayView(m_bytes.constData() + *start, qsizetype(*length));
    }
    void setSwapped(bool swapped) { m_swapped = swapped; }

private:
    // A reference, not a copy: the bytes must outlive the reader and the views it returns.
    const QByteArray &m_bytes;
    bool m_swapped = false;
};

// The charset a catalogue's header names; UTF-8 when it names none.
bool isUtf8(const QByteArray &header)
{
    const qsizetype at = header.indexOf("charset=");
    if (at < 0)
        return true;
    // Skips the 8 characters of "charset=" and stops at the line's end, so
    // "charset=UTF-8\nLanguage: de" leaves "utf-8". ASCII passes too, being a subset of UTF-8.
    QByteArray charset = header.mid(at + 8);
    charset.truncate(charset.indexOf('\n') < 0 ? charset.size() : charset.indexOf('\n'));
    charset = charset.trimmed().toLower();
    return charset == "utf-8" || charset == "utf8" || charset == "ascii" || charset == "us-ascii";
}

} // namespace

std::optional<MessageCatalog> MessageCatalog::read(const QString &path, const QStringList &messages, Work *work)
{
    // When this fails, parse never runs and work keeps the value it had.
    const WholeFile::Read file = WholeFile::read(path, kMaxBytes);
    if (!file)
        return std::nullopt;
    return parse(file.bytes, messages, work);
}

std::optional<MessageCatalog> MessageCatalog::parse(const QByteArray &bytes, const QStringList &messages, Work *work)
{
    Work spent;
    // The returns below go through here, so the caller learns the work spent on a refused
    // catalogue as well.
    const auto done = [&](std::optional<MessageCatalog> out) {
        if (work)
            *work = spent;
        return out;
    };
    Reader in(bytes);
    const auto magic = in.word(0);
    if (!magic)
        return done(std::nullopt);
    // A file written in the other byte order shows the right number only once swapped; the setting
    // then holds for each later word.
    if (*magic != kMagic) {
        in.setSwapped(true);
        if (in.word(0) != kMagic)
            return done(std::nullopt);
    }
    const auto revision = in.word(4);
    const auto count = in.word(8);
    const auto originals = in.word(12);
    const auto translations = in.word(16);
    // The upper half of the revision is its major number: 0 and 1 are accepted, 0x00020000 is
    // refused.
    if (!revision || !count || !originals || !translations || (*revision >> 16) > 1 || *count > kMaxEntries)
        return done(std::nullopt);
    // Each entry takes 8 bytes in each table: a count the file cannot hold is refused at once.
    const quint64 tableBytes = quint64(*count) * 8;
    if (quint64(*originals) + tableBytes > quint64(bytes.size())
        || quint64(*translations) + tableBytes > quint64(bytes.size()))
        return done(std::nullopt);

    MessageCatalog catalog;
    // A message's index in this list is its identity in keptOf and in the kept entries, so the
    // list must not change order afterwards.
    for (const QString &message : messages)
        if (!message.isEmpty() && !catalog.m_messages.contains(message.toUtf8()))
            catalog.m_messages.append(message.toUtf8());
    QList<int> keptOf(catalog.m_messages.size(), 0); // entries of each message looked at
    bool headerSeen = false;
    // Every entry is checked, but each costs at most a context's and a message's length to look
    // at, whatever its strings' lengths: entries naming slices of one long run cost no more.
    for (quint32 i = 0; i < *count; ++i) {
        const auto original = in.string(*originals + quint64(i) * 8);
        const auto translation = in.string(*translations + quint64(i) * 8);
        if (!original || !translation)
            return done(std::nullopt);
        ++spent.entries;
        if (original->isEmpty()) {
            // The header; another empty original is no message.
            if (headerSeen)
                continue;
            headerSeen = true;
            const QByteArrayView header = translation->first(std::min(translation->size(), kMaxHeaderBytes));
            spent.bytes += quint64(header.size());
            if (!isUtf8(header.toByteArray()))
                return done(std::nullopt);
            continue;
        }
        // "context\x04original", plural forms after a NUL: "singular\0plural".
        const QByteArrayView head = original->first(std::min(original->size(), kMaxContextBytes + 1));
        const qsizetype end = head.indexOf(kContextEnd);
        // A separator after a NUL is in a plural form, not after a context.
        const bool inContext = end >= 0 && !head.first(end).contains('\0');
        // Finding the separator looks at end + 1 bytes and the search for a NUL at up to end more:
        // for "menu\x04Open", end is 4 and 9 are counted.
        spent.bytes += quint64(end < 0 ? head.size() : 2 * end + 1);
        const QByteArrayView text = inContext ? original->sliced(end + 1) : *original;
        for (qsizetype m = 0; m < catalog.m_messages.size(); ++m) {
            const QByteArray &wanted = catalog.m_messages.at(m);
            spent.bytes += quint64(std::min(text.size(), wanted.size() + 1));
            // The wanted text must be the whole singular: "Open" matches "Open" and "Open\0Open
            // all", but not "Opened".
            if (!text.startsWith(wanted) || (text.size() > wanted.size() && text[wanted.size()] != '\0'))
                continue;
            // A message is looked at in so many entries at most, kept or not.
            if (keptOf[m]++ >= kMaxContextsPerMessage)
                break;
            // The first form of the translation, if it is no longer than a translation is.
            const QByteArrayView form = translation->first(std::min(translation->size(), kMaxTranslationBytes + 1));
            const qsizetype nul = form.indexOf('\0');
            spent.bytes += quint64(nul < 0 ? form.size() : nul + 1);
            const QByteArrayView first = nul >= 0 ? form.first(nul) : form;
            if (first.isEmpty() || first.size() > kMaxTranslationBytes)
                break;
            const QByteArrayView context = inContext ? original->first(end) : QByteArrayView();
            // The first entry for a message and context wins. An empty context before a separator
            // counts as different from none.
            const bool known = std::any_of(catalog.m_kept.cbegin(), catalog.m_kept.cend(),
                [&](const Kept &k) { return k.message == m && k.inContext == inContext && k.context == context; });
            // An upper bound on the context bytes compared, as no more entries of this message can
            // have been kept than were looked at.
            spent.bytes += quint64(keptOf[m]) * quint64(context.size());
            // Copied because the views point into the caller's bytes, which the catalogue may
            // outlive.
            if (!known)
                catalog.m_kept.append({m, inContext, context.toByteArray(), first.toByteArray()});
            break;
        }
    }
    return done(std::move(catalog));
}

std::optional<QString> MessageCatalog::translate(const QString &original, const QString &context) const
{
    const qsizetype message = m_messages.indexOf(original.toUtf8());
    if (message < 0)
        return std::nullopt;
    const QByteArray wantedContext = context.toUtf8();
    // Without a context, just the entries that had no separator match; there is no falling back
    // from one context to another.
    for (const Kept &k : m_kept)
        if (k.message == message && k.inContext == !context.isEmpty() && k.context == wantedContext)
            return QString::fromUtf8(k.translation);
    return std::nullopt;
}

QStringList MessageCatalog::translationsInAnyContext(const QString &original) const
{
    // An unknown message gives -1, which no kept entry carries, so the list comes back empty.
    const qsizetype message = m_messages.indexOf(original.toUtf8());
    QStringList out;
    for (const Kept &k : m_kept) {
        if (k.message != message)
            continue;
        const QString text = QString::fromUtf8(k.translation);
        if (!out.contains(text))
            out.append(text);
    }
    return out;
}

QStringList CatalogLocations::languagesOf(const QString &locale)
{
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX")
        || locale.startsWith(QLatin1String("C.")))
        return {};
    // language[_territory][.codeset][@modifier]
    QString name = locale;
    QString modifier;
    // The modifier is cut off before the codeset, or truncating at the dot would lose it.
    // "de_AT.UTF-8@euro" gives de_AT@euro, de@euro, de_AT, de: the most specific first.
    if (const qsizetype at = name.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = name.mid(at);
        name.truncate(at);
    }
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    QStringList out;
    const auto add = [&out](const QString &l) {
        if (!l.isEmpty() && !out.contains(l))
            out.append(l);
    };
    if (!modifier.isEmpty()) {
        add(name + modifier);
        add(language + modifier);
    }
    add(name);
    add(language);
    return out;
}

CatalogLocations CatalogLocations::fromEnvironment()
{
    CatalogLocations where;
    // The first of the three variables that isn't empty decides; one set to nothing counts as
    // unset.
    QString locale = qEnvironmentVariable("LC_ALL");
    if (locale.isEmpty())
        locale = qEnvironmentVariable("LC_MESSAGES");
    if (locale.isEmpty())
        locale = qEnvironmentVariable("LANG");
    const QStringList own = languagesOf(locale);
    // LANGUAGE counts only where a locale other than C is set, as for the desktop's programs.
    if (!own.isEmpty()) {
        // These go ahead of the locale's own: LANGUAGE "fr:de" with LANG "de_DE.UTF-8" gives fr,
        // de, de_DE.
        for (const QString &entry : qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts))
            for (const QString &l : languagesOf(entry))
                if (!where.languages.contains(l))
                    where.languages.append(l);
        for (const QString &l : own)
            if (!where.languages.contains(l))
                where.languages.append(l);
    }
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString locales = dir + QStringLiteral("/locale");
        if (!where.localeDirs.contains(locales))
            where.localeDirs.append(locales);
    }
    return where;
}

QStringList CatalogLocations::catalogPaths(const QString &domain) const
{
    QStringList out;
    // Languages form the outer loop, so a preferred language in the last folder still comes before
    // a lesser one in the first.
    for (const QString &language : languages)
        for (const QString &dir : localeDirs) {
            const QString path
                = dir + QLatin1Char('/') + language + QStringLiteral("/LC_MESSAGES/") + domain + QStringLiteral(".mo");
            if (QFileInfo(path).isFile())
                out.append(path);
        }
    return out;
}
