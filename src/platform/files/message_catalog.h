#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// A compiled message catalogue (.mo) another program installed, looked up by original text: how
// the desktop words things in the user's language. Read whole under a size limit, every offset
// checked; a catalogue in another encoding than UTF-8 is not taken.
class MessageCatalog
{
public:
    // The largest catalogues of a desktop are a few hundred kilobytes.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    // Nothing when the file is missing, no regular file, too large or not a well-formed catalogue.
    // Blocking: never on the GUI thread.
    [[nodiscard]] static std::optional<MessageCatalog> read(const QString &path);
    [[nodiscard]] static std::optional<MessageCatalog> parse(const QByteArray &bytes);

    // The translation of original, in context when one is given; nothing when it has none.
    [[nodiscard]] std::optional<QString> translate(const QString &original, const QString &context = {}) const;
    // The translations of original under any context or none, each once.
    [[nodiscard]] QStringList translationsInAnyContext(const QString &original) const;
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }

private:
    QHash<QByteArray, QByteArray> m_entries; // "context\x04original" or "original" → first form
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
