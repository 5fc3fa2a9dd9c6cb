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
// "Zoom", "Meet", "Teams", "Webex", "FaceTime", "Huddle", or "Join" for the other services and
// for an address that is no meeting link.
[[nodiscard]] QString serviceName(const QUrl &url);
// The detail and tooltip label: "Join Zoom", but "Join" alone where the service is only named
// by the verb.
[[nodiscard]] QString joinLabel(const QUrl &url);
// Whether the address is a meeting link: http(s) on a video-meeting service's own host or one
// of its sub-hosts (Slack: under its huddle path), or one of the services' own app schemes.
[[nodiscard]] bool matches(const QUrl &url);
// Links in a text, in order: full addresses, and bare "www." or host/path forms, which become
// http:// addresses; trailing punctuation and surrounding brackets are not part of a link.
[[nodiscard]] QList<QUrl> linksIn(const QString &text);

} // namespace MeetingLink
