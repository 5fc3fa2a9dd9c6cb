#include "platform/files/message_catalog.h"

#include "platform/files/whole_file.h"

#include <QFileInfo>
#include <QSet>

#include <cstring>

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
        if (offset + 4 > static_cast<quint64>(m_bytes.size()))
            return std::nullopt;
        const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + offset);
        return m_swapped ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                         : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
    }
    // The string a table entry at offset describes; nothing when it points outside the file.
    [[nodiscard]] std::optional<QByteArray> string(quint64 offset) const
    {
        const auto length = word(offset);
        const auto start = word(offset + 4);
        if (!length || !start || quint64(*start) + *length > static_cast<quint64>(m_bytes.size()))
            return std::nullopt;
        return m_bytes.mid(*start, *length);
    }
    void setSwapped(bool swapped) { m_swapped = swapped; }

private:
    const QByteArray &m_bytes;
    bool m_swapped = false;
};

// The charset a catalogue's header names; UTF-8 when it names none.
bool isUtf8(const QByteArray &header)
{
    const qsizetype at = header.indexOf("charset=");
    if (at < 0)
        return true;
    QByteArray charset = header.mid(at + 8);
    charset.truncate(charset.indexOf('\n') < 0 ? charset.size() : charset.indexOf('\n'));
    charset = charset.trimmed().toLower();
    return charset == "utf-8" || charset == "utf8" || charset == "ascii" || charset == "us-ascii";
}

} // namespace

std::optional<MessageCatalog> MessageCatalog::read(const QString &path)
{
    const WholeFile::Read file = WholeFile::read(path, kMaxBytes);
    if (!file)
        return std::nullopt;
    return parse(file.bytes);
}

std::optional<MessageCatalog> MessageCatalog::parse(const QByteArray &bytes)
{
    Reader in(bytes);
    const auto magic = in.word(0);
    if (!magic)
        return std::nullopt;
    if (*magic != kMagic) {
        in.setSwapped(true);
        if (in.word(0) != kMagic)
            return std::nullopt;
    }
    const auto revision = in.word(4);
    const auto count = in.word(8);
    const auto originals = in.word(12);
    const auto translations = in.word(16);
    if (!revision || !count || !originals || !translations || (*revision >> 16) > 1)
        return std::nullopt;
    // Each entry takes 8 bytes in each table: a count the file cannot hold is refused at once.
    const quint64 tableBytes = quint64(*count) * 8;
    if (quint64(*originals) + tableBytes > quint64(bytes.size())
        || quint64(*translations) + tableBytes > quint64(bytes.size()))
        return std::nullopt;
    MessageCatalog catalog;
    catalog.m_entries.reserve(*count);
    for (quint32 i = 0; i < *count; ++i) {
        const auto original = in.string(*originals + quint64(i) * 8);
        const auto translation = in.string(*translations + quint64(i) * 8);
        if (!original || !translation)
            return std::nullopt;
        if (original->isEmpty()) {
            if (!isUtf8(*translation))
                return std::nullopt;
            continue;
        }
        // A plural entry: "singular\0plural" → "form 0\0form 1…"; the first of each is kept.
        const QByteArray key = original->left(original->indexOf('\0') < 0 ? original->size() : original->indexOf('\0'));
        const QByteArray value
            = translation->left(translation->indexOf('\0') < 0 ? translation->size() : translation->indexOf('\0'));
        if (!value.isEmpty())
            catalog.m_entries.insert(key, value);
    }
    return catalog;
}

std::optional<QString> MessageCatalog::translate(const QString &original, const QString &context) const
{
    QByteArray key = original.toUtf8();
    if (!context.isEmpty())
        key = context.toUtf8() + kContextEnd + key;
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return QString::fromUtf8(*it);
}

QStringList MessageCatalog::translationsInAnyContext(const QString &original) const
{
    const QByteArray wanted = original.toUtf8();
    QStringList out;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        const QByteArray &key = it.key();
        const qsizetype end = key.indexOf(kContextEnd);
        const bool match = end < 0 ? key == wanted : QByteArrayView(key).sliced(end + 1) == wanted;
        if (match) {
            const QString text = QString::fromUtf8(it.value());
            if (!out.contains(text))
                out.append(text);
        }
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
    QString locale = qEnvironmentVariable("LC_ALL");
    if (locale.isEmpty())
        locale = qEnvironmentVariable("LC_MESSAGES");
    if (locale.isEmpty())
        locale = qEnvironmentVariable("LANG");
    const QStringList own = languagesOf(locale);
    // LANGUAGE counts only where a locale other than C is set, as for the desktop's programs.
    if (!own.isEmpty()) {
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
    for (const QString &language : languages)
        for (const QString &dir : localeDirs) {
            const QString path
                = dir + QLatin1Char('/') + language + QStringLiteral("/LC_MESSAGES/") + domain + QStringLiteral(".mo");
            if (QFileInfo(path).isFile())
                out.append(path);
        }
    return out;
}
