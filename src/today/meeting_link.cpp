#include "today/meeting_link.h"

#include <QHash>
#include <QRegularExpression>

#include <array>

namespace MeetingLink {
namespace {

// The video-meeting services: a join link is an http(s) address on the service's own host or
// one of its sub-hosts (for Slack huddles, also under its path segment), or an address in one
// of the service's own app schemes. Anything else, whatever its text contains, is not offered:
// the join button hands the address to the desktop's opener, which would run a file, a share
// or another program's scheme just as readily.
struct Provider
{
    const char *host;
    const char *pathSegment; // the first path segment a link must have, or nullptr
    const char *name; // the join button's name
};
constexpr std::array<Provider, 15> kProviders = {{
    {"zoom.us", nullptr, "Zoom"}, // and its company sub-hosts
    {"meet.google.com", nullptr, "Meet"},
    {"teams.microsoft.com", nullptr, "Teams"},
    {"teams.live.com", nullptr, "Teams"},
    {"webex.com", nullptr, "Webex"},
    {"whereby.com", nullptr, "Join"},
    {"around.co", nullptr, "Join"},
    {"gather.town", nullptr, "Join"},
    {"meet.jit.si", nullptr, "Join"},
    {"facetime.apple.com", nullptr, "FaceTime"},
    {"app.slack.com", "huddle", "Huddle"},
    {"discord.gg", nullptr, "Join"},
    {"riverside.fm", nullptr, "Join"},
    {"tuple.app", nullptr, "Join"},
    {"meet.goto.com", nullptr, "Join"},
}};

struct AppScheme
{
    const char *scheme;
    const char *name;
};
constexpr std::array<AppScheme, 3> kAppSchemes = {{
    {"zoommtg", "Zoom"},
    {"zoomus", "Zoom"},
    {"msteams", "Teams"},
}};

bool onHost(const QString &host, const char *own)
{
    const QLatin1String o(own);
    return host == o || (host.endsWith(o) && host.size() > o.size() && host.at(host.size() - o.size() - 1) == u'.');
}

// The button name of the service the address is a join link of; nothing when it is none.
std::optional<QString> providerName(const QUrl &url)
{
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    for (const AppScheme &a : kAppSchemes)
        if (scheme == QLatin1String(a.scheme))
            return QString::fromLatin1(a.name);
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    for (const Provider &p : kProviders) {
        if (!onHost(host, p.host))
            continue;
        if (p.pathSegment) {
            const QString first = url.path(QUrl::FullyEncoded).section(u'/', 0, 0, QString::SectionSkipEmpty);
            if (first.compare(QLatin1String(p.pathSegment), Qt::CaseInsensitive) != 0)
                continue;
        }
        return QString::fromLatin1(p.name);
    }
    return std::nullopt;
}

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
    return providerName(url).has_value();
}

QString serviceName(const QUrl &url)
{
    return providerName(url).value_or(QStringLiteral("Join"));
}

QString joinLabel(const QUrl &url)
{
    const QString name = serviceName(url);
    return name == QLatin1String("Join") ? name : QStringLiteral("Join ") + name;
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
