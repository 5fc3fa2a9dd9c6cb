// Message catalogues (.mo) of the desktop, as the screenshot watcher reads them. The input is the
// file (or, after one of fuzz_support's shape lines, no ordinary file), or, after "#slices",
// the recipe of a catalogue at the size limit whose every entry names a slice of one long run:
//   #slices <entries> <run bytes> <step> <fill byte>\n<the run's first bytes>
// A few bytes of input thus stand for the megabytes such a file holds.
#include "platform/files/message_catalog.h"
#include "fuzz_support.h"
#include "support/message_catalog_file.h"

#include <QList>

namespace {

const QStringList kMessages = {QStringLiteral("Screenshots"), QStringLiteral("Screenshot From %s"),
    QStringLiteral("Screenshot from %s"), QStringLiteral("Screenshot")};

std::optional<QByteArray> fromRecipe(const QByteArray &input)
{
    if (!input.startsWith("#slices "))
        return std::nullopt;
    const qsizetype eol = input.indexOf('\n');
    const QList<QByteArray> f = input.mid(8, eol < 0 ? -1 : eol - 8).split(' ');
    if (f.size() < 4)
        return QByteArray();
    const auto number = [](const QByteArray &text, quint64 most) { return std::min(text.toULongLong(), most); };
    const auto entries = quint32(number(f[0], (quint64(MessageCatalog::kMaxBytes) - 28) / 8));
    const quint64 room = quint64(MessageCatalog::kMaxBytes) - 28 - quint64(entries) * 8;
    const auto run = quint32(number(f[1], room));
    const auto step = quint32(number(f[2], 1u << 24));
    const char fill = char(number(f[3], 255));
    return testenv::slicedCatalog(entries, run, step, eol < 0 ? QByteArray() : input.mid(eol + 1), fill);
}

void check(const std::optional<MessageCatalog> &catalog, const MessageCatalog::Work &work)
{
    FUZZ_CHECK(work.entries <= MessageCatalog::kMaxEntries);
    // Each entry costs a context's and the messages' lengths at most, whatever its strings hold;
    // only a few entries of each message go further, to its translation.
    quint64 perEntry = 2 * MessageCatalog::kMaxContextBytes + 1;
    for (const QString &m : kMessages)
        perEntry += quint64(m.toUtf8().size()) + 1;
    const quint64 perMatch = MessageCatalog::kMaxTranslationBytes + 1
        + quint64(MessageCatalog::kMaxContextsPerMessage) * MessageCatalog::kMaxContextBytes;
    const quint64 matches = quint64(kMessages.size()) * MessageCatalog::kMaxContextsPerMessage;
    FUZZ_CHECK(work.bytes <= work.entries * perEntry + matches * perMatch + MessageCatalog::kMaxHeaderBytes);
    if (!catalog)
        return;
    FUZZ_CHECK(quint64(catalog->size()) <= matches);
    for (const QString &m : kMessages) {
        const QStringList any = catalog->translationsInAnyContext(m);
        FUZZ_CHECK(any.size() <= MessageCatalog::kMaxContextsPerMessage);
        for (const QString &t : any)
            FUZZ_CHECK(!t.isEmpty() && t.size() <= MessageCatalog::kMaxTranslationBytes);
        if (const auto plain = catalog->translate(m))
            FUZZ_CHECK(any.contains(*plain));
    }
    FUZZ_CHECK(!catalog->translate(QStringLiteral("never asked for")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    const QByteArray input = fuzz::bytes(data, size);
    MessageCatalog::Work work;
    if (const auto recipe = fromRecipe(input)) {
        FUZZ_CHECK(recipe->size() <= MessageCatalog::kMaxBytes);
        const auto catalog = MessageCatalog::parse(*recipe, kMessages, &work);
        check(catalog, work);
        return 0;
    }
    const QString path = fuzz::folder() + QStringLiteral("/de/LC_MESSAGES/gnome-shell.mo");
    fuzz::placeFile(path, input);
    const auto catalog = MessageCatalog::read(path, kMessages, &work);
    check(catalog, work);
    return 0;
}
