#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One build offered by the update feed.
struct UpdateOffer
{
    QString version; // the short version, or the build text when the item has none
    qint64 build = 0;
    friend bool operator==(const UpdateOffer &, const UpdateOffer &) = default;
};

// Reads the items of an update feed (an RSS document with "sparkle:" fields), without namespace
// processing, so prefixed names are matched as written.
namespace AppcastParser {

// The longest version text shown anywhere (alerts, the settings page, the header's pill, the
// notch); a longer one is cut and ends in "…".
inline constexpr qsizetype maxVersionLength = 40;

// A feed's version text as the app shows it: on one line, without control characters, at most
// maxVersionLength characters.
[[nodiscard]] QString shownVersion(const QString &raw);

// The items with a usable build, in feed order; nothing when the body is not a well-formed RSS
// document (an HTML error page is not a feed, however well-formed).
[[nodiscard]] std::optional<QList<UpdateOffer>> parse(const QByteArray &body);

// The item with the greatest build; among equal builds the first in the feed.
[[nodiscard]] std::optional<UpdateOffer> newest(const QList<UpdateOffer> &items);

} // namespace AppcastParser
