#include "platform/files/message_catalog.h"
#include "support/message_catalog_file.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QList<std::pair<QByteArray, QByteArray>> kEntries = {
    {"Screenshots", "Bildschirmfotos"},
    {"Screenshot from %s", "Bildschirmfoto vom %s"},
    {"@title\x04Screenshot", "Bildschirmfoto"},
    {"menu\x04Screenshot", "Aufnahme"},
    {QByteArray("%1 file\0%1 files", 15), QByteArray("%1 Datei\0%1 Dateien", 19)},
    {"Untranslated", ""},
};

TEST(MessageCatalog, FindsTranslationsByOriginalContextAndFirstPluralInEitherByteOrder)
{
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto catalog = MessageCatalog::parse(testenv::messageCatalog(kEntries, bigEndian));
        ASSERT_TRUE(catalog);
        EXPECT_EQ(catalog->translate("Screenshots"), QStringLiteral("Bildschirmfotos"));
        EXPECT_EQ(catalog->translate("Screenshot from %s"), QStringLiteral("Bildschirmfoto vom %s"));
        EXPECT_EQ(catalog->translate("Screenshot"), std::nullopt) << "only in contexts";
        EXPECT_EQ(catalog->translate("Screenshot", "menu"), QStringLiteral("Aufnahme"));
        QStringList any = catalog->translationsInAnyContext("Screenshot");
        any.sort();
        EXPECT_EQ(any, (QStringList {"Aufnahme", "Bildschirmfoto"}));
        EXPECT_EQ(catalog->translate("%1 file"), QStringLiteral("%1 Datei"));
        EXPECT_EQ(catalog->translate("Untranslated"), std::nullopt) << "an empty translation is none";
        EXPECT_EQ(catalog->translate(""), std::nullopt) << "the header is no entry";
    }
}

TEST(MessageCatalog, RefusesWhatIsNoWellFormedUtf8Catalogue)
{
    const QByteArray good = testenv::messageCatalog(kEntries);
    const auto patched = [&good](int offset, quint32 value) {
        QByteArray b = good;
        for (int i = 0; i < 4; ++i)
            b[offset + i] = char(value >> (8 * i));
        return b;
    };
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a catalogue", QByteArray("msgid \"Screenshots\"\nmsgstr \"Bildschirmfotos\"\n")},
        {"cut short", good.left(good.size() / 2)},
        {"a later revision", patched(4, 0x20000)},
        {"more entries than the file holds", patched(8, 0x10000000)},
        {"a table past the end", patched(12, quint32(good.size()))},
        {"a string past the end", patched(28 + 8 + 4, quint32(good.size()) - 2)},
        {"another encoding",
            testenv::messageCatalog(kEntries, false, "Content-Type: text/plain; charset=ISO-8859-1\n")},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(MessageCatalog::parse(c.bytes)) << c.what;
    EXPECT_TRUE(MessageCatalog::parse(good));
}

TEST(MessageCatalog, ReadsOnlyARegularFileOfBoundedSize)
{
    const QString dir = testenv::freshDir(QStringLiteral("catalogs"));
    testenv::writeFile(dir + QStringLiteral("/good.mo"), testenv::messageCatalog(kEntries));
    testenv::writeFile(dir + QStringLiteral("/huge.mo"), QByteArray(MessageCatalog::kMaxBytes + 1, '\0'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo.mo")).constData(), 0600), 0);
    EXPECT_TRUE(MessageCatalog::read(dir + QStringLiteral("/good.mo")));
    EXPECT_FALSE(MessageCatalog::read(dir + QStringLiteral("/huge.mo")));
    EXPECT_FALSE(MessageCatalog::read(dir + QStringLiteral("/fifo.mo"))) << "a pipe is never waited on";
    EXPECT_FALSE(MessageCatalog::read(dir + QStringLiteral("/missing.mo")));
}

TEST(CatalogLocations, ALocaleStandsForItsLanguageAndItsShorterForms)
{
    const struct
    {
        const char *locale;
        QStringList languages;
    } cases[] = {
        {"de_DE.UTF-8", {"de_DE", "de"}},
        {"pt_BR", {"pt_BR", "pt"}},
        {"cs", {"cs"}},
        {"sr_RS.UTF-8@latin", {"sr_RS@latin", "sr@latin", "sr_RS", "sr"}},
        {"C", {}},
        {"C.UTF-8", {}},
        {"POSIX", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CatalogLocations::languagesOf(QString::fromLatin1(c.locale)), c.languages) << c.locale;
}

TEST(CatalogLocations, FindsTheInstalledCataloguesMostWantedLanguageFirst)
{
    const QString a = testenv::freshDir(QStringLiteral("share-a")) + QStringLiteral("/locale");
    const QString b = testenv::freshDir(QStringLiteral("share-b")) + QStringLiteral("/locale");
    for (const QString &path : {a + QStringLiteral("/de/LC_MESSAGES/gnome-shell.mo"),
             b + QStringLiteral("/de_AT/LC_MESSAGES/gnome-shell.mo"), b + QStringLiteral("/de/LC_MESSAGES/other.mo")})
        testenv::writeFile(path, testenv::messageCatalog(kEntries));
    const CatalogLocations where {{"de_AT", "de"}, {a, b}};
    EXPECT_EQ(where.catalogPaths(QStringLiteral("gnome-shell")),
        (QStringList {b + QStringLiteral("/de_AT/LC_MESSAGES/gnome-shell.mo"),
            a + QStringLiteral("/de/LC_MESSAGES/gnome-shell.mo")}));
    EXPECT_TRUE(where.catalogPaths(QStringLiteral("spectacle")).isEmpty());
}

} // namespace
