#pragma once

#include "platform/calendar/calendar_types.h"

#include <QList>
#include <QUrl>

#include <optional>

// Finds the video-meeting join link of an event and names its service for the join button.
namespace MeetingLink {

// The event's URL when it is a meeting link, else the first meeting link in its location,
// else in its notes. Cached per event text, so views may call it on every paint.
[[nodiscard]] std::optional<QUrl> url(const CalendarEvent &event);
// "Zoom", "Meet", "Teams", "Webex", "FaceTime", "Huddle", or "Join" for the others.
[[nodiscard]] QString serviceName(const QUrl &url);
// Whether the address is a meeting link (a plain substring test on the lower-cased address).
[[nodiscard]] bool matches(const QUrl &url);
// Links in a text, in order: full addresses, and bare "www." or host/path forms, which become
// http:// addresses; trailing punctuation and surrounding brackets are not part of a link.
[[nodiscard]] QList<QUrl> linksIn(const QString &text);

} // namespace MeetingLink
