#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A compiled message catalogue (.mo) another program installed, looked up by original text: how
// the desktop words things in the user's language. Read whole under a size limit, every offset
// checked; a catalogue in another encoding than UTF-8 is not taken. Only the few messages asked
// for when it is read are kept, and the work of a reading is bounded by the limits below, however
// the file's entries overlap.
class MessageCatalog
{
public:
    // The largest catalogues of a desktop are a few hundred kilobytes.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    // And hold a few thousand messages; the largest of any program, some tens of thousands.
    static constexpr quint32 kMaxEntries = 65536;
    // How far into an entry its context is looked for; a longer context is no match.
    static constexpr qsizetype kMaxContextBytes = 256;
    // The longest translation kept; a longer one is taken for none.
    static constexpr qsizetype kMaxTranslationBytes = 1024;
    // How far into the header its charset is looked for.
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
    // Translations kept of one message, each in another context.
    static constexpr int kMaxContextsPerMessage = 16;

    // What a reading cost: entries looked at, and bytes of the file compared or searched.
    struct Work
    {
        quint32 entries = 0;
        quint64 bytes = 0;
    };

    // Nothing when the file is missing, no regular file, too large or not a well-formed catalogue.
    // Keeps the translations of messages, in any context or none. Blocking: never on the GUI thread.
    [[nodiscard]] static std::optional<MessageCatalog> read(
        const QString &path, const QStringList &messages, Work *work = nullptr);
    [[nodiscard]] static std::optional<MessageCatalog> parse(
        const QByteArray &bytes, const QStringList &messages, Work *work = nullptr);

    // The translation of original, in context when one is given; nothing when it has none or was
    // not asked for.
    [[nodiscard]] std::optional<QString> translate(const QString &original, const QString &context = {}) const;
    // The translations of original under any context or none, each once, in the file's order.
    [[nodiscard]] QStringList translationsInAnyContext(const QString &original) const;
    // How many translations are kept.
    [[nodiscard]] qsizetype size() const { return m_kept.size(); }

private:
    struct Kept
    {
        qsizetype message = 0; // index into m_messages
        bool inContext = false;
        QByteArray context;
        QByteArray translation; // the first form
    };
    QList<QByteArray> m_messages; // as asked for, in UTF-8
    QList<Kept> m_kept;
};

// Where the desktop's catalogues are and which languages the user reads them in, picked as the
// desktop's own programs pick them from the environment.
struct CatalogLocations
{
    QStringList languages; // most wanted first, each with its shorter forms after it: "de_DE", "de"
    QStringList localeDirs; // folders holding <language>/LC_MESSAGES/<domain>.mo

    // From LANGUAGE, LC_ALL, LC_MESSAGES and LANG, and XDG_DATA_DIRS; reads no file.
    [[nodiscard]] static CatalogLocations fromEnvironment();
    // The languages one locale name stands for, most specific first: "de_DE.UTF-8" → de_DE, de.
    [[nodiscard]] static QStringList languagesOf(const QString &locale);
    // The installed catalogues of domain, most wanted first. Looks at the disk.
    [[nodiscard]] QStringList catalogPaths(const QString &domain) const;
};
