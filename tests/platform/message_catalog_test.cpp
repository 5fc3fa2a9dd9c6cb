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
const QStringList kAsked = {"Screenshots", "Screenshot from %s", "Screenshot", "%1 file", "Untranslated"};

TEST(MessageCatalog, FindsTranslationsByOriginalContextAndFirstPluralInEitherByteOrder)
{
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto catalog = MessageCatalog::parse(testenv::messageCatalog(kEntries, bigEndian), kAsked);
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
        EXPECT_EQ(catalog->translate("%1 files"), std::nullopt) << "not asked for";
        EXPECT_EQ(catalog->size(), 5);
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
        EXPECT_FALSE(MessageCatalog::parse(c.bytes, kAsked)) << c.what;
    EXPECT_TRUE(MessageCatalog::parse(good, kAsked));
}

TEST(MessageCatalog, ReadsOnlyARegularFileOfBoundedSize)
{
    const QString dir = testenv::freshDir(QStringLiteral("catalogs"));
    testenv::writeFile(dir + QStringLiteral("/good.mo"), testenv::messageCatalog(kEntries));
    testenv::writeFile(dir + QStringLiteral("/huge.mo"), QByteArray(MessageCatalog::kMaxBytes + 1, '\0'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo.mo")).constData(), 0600), 0);
    EXPECT_TRUE(MessageCatalog::read(dir + QStringLiteral("/good.mo"), kAsked));
    EXPECT_FALSE(MessageCatalog::read(dir + QStringLiteral("/huge.mo"), kAsked));
    EXPECT_FALSE(MessageCatalog::read(dir + QStringLiteral("/fifo.mo"), kAsked)) << "a pipe is never waited on";
    EXPECT_FALSE(MessageCatalog::read(dir + QStringLiteral("/missing.mo"), kAsked));
}

// Entries that name slices of one long run: each string is megabytes, the file is at its size
// limit. The work of a reading stays within a few passes over the largest file, and only what was
// asked for is kept.
TEST(MessageCatalog, EntriesNamingSlicesOfOneLongRunCostBoundedWork)
{
    constexpr quint32 kMany = 200000; // the 4 MB catalogue seen in the wild: too many to be one
    constexpr quint32 kMost = MessageCatalog::kMaxEntries;
    // What is left of the size limit after the table: the run.
    const auto runFor = [](quint32 entries) { return quint32(MessageCatalog::kMaxBytes) - 28 - entries * 8; };
    // Contexts of every length before one message, and the message with no context last.
    const QByteArray contexts = QByteArray(300, 'c') + QByteArray("\x04Screenshot\0", 12);
    const struct
    {
        const char *what;
        quint32 entries;
        quint32 run;
        quint32 step;
        QByteArray prefix;
        bool taken;
        qsizetype kept; // translations of "Screenshot"
    } cases[] = {
        {"200,000 slices of a 2.5 MB run", kMany, 2500000, 12, "", false, 0},
        {"200,000 times one slice starting with a NUL", kMany, 2500000, 0, QByteArray(1, '\0'), false, 0},
        {"as many slices as a catalogue may have", kMost, runFor(kMost), 12, "", true, 0},
        {"as many times one slice starting with a NUL", kMost, runFor(kMost), 0, QByteArray(1, '\0'), true, 0},
        {"as many times a message with megabytes of plural", kMost, runFor(kMost), 0, QByteArray("Screenshot\0", 11),
            true, 1},
        {"a message in hundreds of contexts", kMost, runFor(kMost), 1, contexts, true,
            MessageCatalog::kMaxContextsPerMessage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = testenv::slicedCatalog(c.entries, c.run, c.step, c.prefix, 'x');
        ASSERT_LE(bytes.size(), MessageCatalog::kMaxBytes);
        MessageCatalog::Work work;
        const auto catalog = MessageCatalog::parse(bytes, {"Screenshot", "Screenshots"}, &work);
        ASSERT_EQ(bool(catalog), c.taken);
        EXPECT_LE(work.entries, kMost);
        EXPECT_LE(work.bytes, quint64(8 * MessageCatalog::kMaxBytes)) << "never a pass over the run per entry";
        if (!catalog)
            continue;
        const QStringList kept = catalog->translationsInAnyContext("Screenshot");
        EXPECT_EQ(kept.size(), c.kept);
        for (const QString &translation : kept)
            EXPECT_TRUE(translation.endsWith(QLatin1String("Screenshot"))) << "the first form only";
        EXPECT_EQ(catalog->size(), c.kept);
        EXPECT_EQ(catalog->translate("Screenshots"), std::nullopt);
    }
}

TEST(MessageCatalog, KeepsAFewContextsOfAMessageAndNoLongTranslation)
{
    QList<std::pair<QByteArray, QByteArray>> entries;
    for (int i = 0; i < 100; ++i)
        entries.append({"context " + QByteArray::number(i) + "\x04Screenshot", "Aufnahme " + QByteArray::number(i)});
    entries.append({"Screenshots", QByteArray(MessageCatalog::kMaxTranslationBytes + 1, 'B')});
    entries.append({QByteArray(MessageCatalog::kMaxContextBytes + 1, 'c') + "\x04Screenshot", "Zu weit"});
    const auto catalog = MessageCatalog::parse(testenv::messageCatalog(entries), {"Screenshot", "Screenshots"});
    ASSERT_TRUE(catalog);
    const QStringList any = catalog->translationsInAnyContext("Screenshot");
    ASSERT_EQ(any.size(), MessageCatalog::kMaxContextsPerMessage);
    EXPECT_EQ(any.first(), QStringLiteral("Aufnahme 0")) << "the first ones, in the file's order";
    EXPECT_EQ(catalog->translate("Screenshot", "context 3"), QStringLiteral("Aufnahme 3"));
    EXPECT_EQ(catalog->translate("Screenshot", "context 99"), std::nullopt);
    EXPECT_EQ(catalog->translate("Screenshots"), std::nullopt) << "longer than any translation";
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
