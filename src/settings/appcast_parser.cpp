#include "settings/appcast_parser.h"

#include "settings/app_info.h"

#include <QXmlStreamReader>

namespace AppcastParser {

namespace {
const QString kVersion = QStringLiteral("sparkle:version");
const QString kShortVersion = QStringLiteral("sparkle:shortVersionString");
} // namespace

QString shownVersion(const QString &raw)
{
    // Line breaks and other control characters would forge lines wherever the version goes.
    QString text = raw;
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    text = text.simplified();
    if (text.size() <= maxVersionLength)
        return text;
    qsizetype keep = maxVersionLength - 1;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

std::optional<QList<UpdateOffer>> parse(const QByteArray &body)
{
    QXmlStreamReader reader(body);
    reader.setNamespaceProcessing(false);

    QList<UpdateOffer> items;
    bool inItem = false;
    bool sawRoot = false;
    QString element;
    QString build;
    QString shortVersion;

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.qualifiedName().toString();
            if (!sawRoot) {
                sawRoot = true;
                if (name != u"rss")
                    return std::nullopt;
            }
            if (name == u"item") {
                inItem = true;
                build.clear();
                shortVersion.clear();
            }
            element = name;
            if (inItem && name == u"enclosure") {
                // Attributes fill only what the item's own elements have not given yet.
                for (const QXmlStreamAttribute &a : reader.attributes()) {
                    if (build.isEmpty() && a.qualifiedName() == kVersion)
                        build = a.value().toString();
                    else if (shortVersion.isEmpty() && a.qualifiedName() == kShortVersion)
                        shortVersion = a.value().toString();
                }
            }
            break;
        }
        case QXmlStreamReader::Characters: {
            if (!inItem)
                break;
            const QString piece = reader.text().toString().trimmed();
            if (piece.isEmpty())
                break;
            if (element == kVersion)
                build += piece;
            else if (element == kShortVersion)
                shortVersion += piece;
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (reader.qualifiedName() == u"item") {
                if (const auto number = AppInfo::parseBuild(build))
                    items.append({shownVersion(shortVersion.isEmpty() ? build : shortVersion), *number});
                inItem = false;
            }
            // Text after a nested element is not gathered.
            element.clear();
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError() || !sawRoot)
        return std::nullopt;
    return items;
}

std::optional<UpdateOffer> newest(const QList<UpdateOffer> &items)
{
    std::optional<UpdateOffer> best;
    for (const UpdateOffer &item : items) {
        if (!best || item.build > best->build)
            best = item;
    }
    return best;
}

} // namespace AppcastParser
