#include "today/meeting_link.h"

#include <QHash>
#include <QRegularExpression>

#include <array>

namespace MeetingLink {
namespace {

// One fragment of the join-link address per service, in a fixed order.
constexpr std::array<const char *, 15> kMarkers = {
    "zoom.us", // Zoom and its company sub-hosts
    "meet.google.com", // Google Meet
    "teams.microsoft.com", // Microsoft Teams
    "teams.live.com", // Microsoft Teams (consumer)
    "webex.com", // Webex
    "whereby.com", // Whereby
    "around.co", // Around
    "gather.town", // Gather
    "meet.jit.si", // Jitsi Meet
    "facetime.apple.com", // FaceTime
    "app.slack.com/huddle", // Slack huddles
    "discord.gg", // Discord
    "riverside.fm", // Riverside
    "tuple.app", // Tuple
    "meet.goto.com", // GoTo Meeting
};

struct NameTest
{
    const char *fragment;
    const char *name;
};
constexpr std::array<NameTest, 6> kNames = {{
    {"zoom.us", "Zoom"},
    {"meet.google", "Meet"},
    {"teams.", "Teams"},
    {"webex", "Webex"},
    {"facetime", "FaceTime"},
    {"slack.com", "Huddle"},
}};

const QRegularExpression &linkPattern()
{
    // Scheme links, "www." links and bare host/path links not glued to an address or a word.
    static const QRegularExpression re(
        QStringLiteral(
            R"re((?<![\w@.\-/])https?://[^\s<>"'`\x{201C}\x{201D}\x{2018}\x{2019}]+)re"
            R"re(|(?<![\w@.\-/])www\.[^\s<>"'`\x{201C}\x{201D}]+)re"
            R"re(|(?<![\w@.\-/:])(?:[a-z0-9](?:[a-z0-9\-]*[a-z0-9])?\.)+[a-z]{2,}(?:/[^\s<>"'`\x{201C}\x{201D}]*)?)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString trimmedLink(QString s)
{
    while (!s.isEmpty()) {
        const QChar c = s.back();
        if (QStringLiteral(".,;:!?'\"*").contains(c)) {
            s.chop(1);
            continue;
        }
        const auto closes = [&](QChar open, QChar close) { return c == close && s.count(open) < s.count(close); };
        if (closes(QLatin1Char('('), QLatin1Char(')')) || closes(QLatin1Char('['), QLatin1Char(']'))
            || closes(QLatin1Char('{'), QLatin1Char('}'))) {
            s.chop(1);
            continue;
        }
        break;
    }
    return s;
}

std::optional<QUrl> firstMatchingURL(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    for (const QUrl &u : linksIn(*text))
        if (matches(u))
            return u;
    return std::nullopt;
}

std::optional<QUrl> find(const CalendarEvent &event)
{
    if (event.url.isValid() && !event.url.isEmpty() && matches(event.url))
        return event.url;
    if (auto u = firstMatchingURL(event.location))
        return u;
    return firstMatchingURL(event.notes);
}

} // namespace

bool matches(const QUrl &url)
{
    const QString s = url.toString(QUrl::FullyEncoded).toLower();
    for (const char *m : kMarkers)
        if (s.contains(QLatin1String(m)))
            return true;
    return false;
}

QString serviceName(const QUrl &url)
{
    const QString s = url.toString(QUrl::FullyEncoded).toLower();
    for (const auto &t : kNames)
        if (s.contains(QLatin1String(t.fragment)))
            return QString::fromLatin1(t.name);
    return QStringLiteral("Join");
}

QList<QUrl> linksIn(const QString &text)
{
    QList<QUrl> out;
    auto it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QString raw = trimmedLink(it.next().captured(0));
        if (raw.isEmpty())
            continue;
        const bool hasScheme = raw.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || raw.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        const QUrl u(hasScheme ? raw : QStringLiteral("http://") + raw, QUrl::TolerantMode);
        if (u.isValid() && !u.host().isEmpty())
            out.append(u);
    }
    return out;
}

std::optional<QUrl> url(const CalendarEvent &event)
{
    // Rows ask on every paint; invitation notes can be long.
    static QHash<QString, std::optional<QUrl>> cache;
    const QString key = event.url.toString() + QChar(0x1f) + event.location.value_or(QString()) + QChar(0x1f)
        + event.notes.value_or(QString());
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    if (cache.size() > 256)
        cache.clear();
    const auto found = find(event);
    cache.insert(key, found);
    return found;
}

} // namespace MeetingLink
