/*
 * Checks how a join link is found in a calendar event, how its service is named, and how the
 * button label is built from that name. The first table fills an event's URL, location and notes,
 * asks `MeetingLink::url` for a link, and passes the result on to `serviceName`. The later tests
 * skip the event and feed single addresses to `matches`, `serviceName` and `joinLabel`. The tests
 * share no state, so they can run in any order.
 */
#include "today/meeting_link.h"

#include <gtest/gtest.h>

namespace {

// One event and the result expected from it. A null `url`, `location` or `notes` leaves that event
// field at its default, while "" sets an empty text, so a row can tell the two apart.
struct LinkCase
{
    const char *what;
    const char *url;
    const char *location;
    const char *notes;
    const char *link; // nullptr: none
    // Compared only when `link` is set. Rows that expect no link return before the name is read,
    // so null is allowed there.
    const char *name;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// `LinkCase`. Without it a failing case would be printed as raw bytes instead of its description.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.what;
}

class MeetingLinkTable : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(MeetingLinkTable, FindsTheJoinLinkAndNamesIt)
{
    const auto c = GetParam();
    CalendarEvent e;
    e.identifier = QStringLiteral("cal/x");
    if (c.url)
        e.url = QUrl(QString::fromUtf8(c.url));
    if (c.location)
        e.location = QString::fromUtf8(c.location);
    if (c.notes)
        e.notes = QString::fromUtf8(c.notes);
    const auto found = MeetingLink::url(e);
    if (!c.link) {
        // The streamed text is evaluated only when the expectation fails, which means `found`
        // holds a value by then. The dereference is therefore never reached on an empty result.
        EXPECT_FALSE(found) << found->toString().toStdString();
        return;
    }
    // An ASSERT rather than an EXPECT, because the next two lines dereference `found`.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->toString().toStdString(), std::string(c.link));
    EXPECT_EQ(MeetingLink::serviceName(*found), QString::fromUtf8(c.name));
}

INSTANTIATE_TEST_SUITE_P(Events, MeetingLinkTable,
    ::testing::Values(LinkCase {"web page URL, Teams in notes", "https://intranet.example/standup", nullptr,
                          "Join: https://teams.microsoft.com/l/meetup-join/19-meeting",
                          "https://teams.microsoft.com/l/meetup-join/19-meeting", "Teams"},
        LinkCase {"location before notes", nullptr, "https://zoom.us/j/123", "https://meet.google.com/abc-defg-hij",
            "https://zoom.us/j/123", "Zoom"},
        LinkCase {"first meeting link in notes wins", nullptr, nullptr,
            "Agenda https://docs.example.org/a then https://acme.webex.com/meet/bo", "https://acme.webex.com/meet/bo",
            "Webex"},
        LinkCase {"capitals on a marker host", "HTTPS://MEET.GOOGLE.COM/ABC-DEFG-HIJ", nullptr, nullptr,
            "https://meet.google.com/ABC-DEFG-HIJ", "Meet"},
        LinkCase {
            "Jitsi", nullptr, nullptr, "https://meet.jit.si/VelmoraSync", "https://meet.jit.si/VelmoraSync", "Join"},
        LinkCase {"Discord", nullptr, "discord.gg/abc", nullptr, "http://discord.gg/abc", "Join"},
        LinkCase {"Slack outside huddles", nullptr, nullptr, "https://app.slack.com/client/T1/C2", nullptr, nullptr},
        LinkCase {"Slack huddle", nullptr, nullptr, "https://app.slack.com/huddle/T1/C2",
            "https://app.slack.com/huddle/T1/C2", "Huddle"},
        LinkCase {"company Zoom host", nullptr, nullptr, "https://acme.zoom.us/j/987?pwd=x",
            "https://acme.zoom.us/j/987?pwd=x", "Zoom"},
        LinkCase {"consumer Teams", nullptr, nullptr, "https://teams.live.com/meet/123",
            "https://teams.live.com/meet/123", "Teams"},
        LinkCase {"FaceTime", nullptr, nullptr, "https://facetime.apple.com/join#v=1&p=x",
            "https://facetime.apple.com/join#v=1&p=x", "FaceTime"},
        LinkCase {"nothing at all", nullptr, nullptr, nullptr, nullptr, nullptr},
        LinkCase {"empty texts", nullptr, "", "", nullptr, nullptr},
        LinkCase {
            "angle brackets", nullptr, nullptr, "Join here <https://zoom.us/j/555>.", "https://zoom.us/j/555", "Zoom"},
        LinkCase {"closing bracket and full stop", nullptr, nullptr, "(call: https://meet.google.com/xyz-abcd-efg).",
            "https://meet.google.com/xyz-abcd-efg", "Meet"},
        LinkCase {"bare www form", nullptr, nullptr, "Dial in at www.gotomeet.me/x or meet.goto.com/123456789.",
            "http://meet.goto.com/123456789", "Join"},
        LinkCase {"bare www meeting host", nullptr, "www.whereby.com/velmora", nullptr,
            "http://www.whereby.com/velmora", "Join"},
        LinkCase {"mail address is no link", nullptr, nullptr, "Ask someone@zoom.us for the link", nullptr, nullptr},
        LinkCase {"quoted link in invitation HTML", nullptr, nullptr, "<a href=\"https://zoom.us/j/42\">Join</a>",
            "https://zoom.us/j/42", "Zoom"},
        LinkCase {"non-meeting URL field ignored", "https://example.org/page", nullptr, nullptr, nullptr, nullptr},
        LinkCase {"a file named like a service in the URL field", "file:///home/me/Downloads/zoom.us.desktop", nullptr,
            nullptr, nullptr, nullptr},
        LinkCase {"a share in the URL field", "smb://evil.example/share/zoom.us/run.desktop", nullptr, nullptr, nullptr,
            nullptr},
        LinkCase {"script in the URL field, a real link in the notes", "javascript:alert(1)//zoom.us", nullptr,
            "Dial in: https://zoom.us/j/77", "https://zoom.us/j/77", "Zoom"},
        LinkCase {"another program's scheme in the URL field", "steam://run/1234?zoom.us", nullptr, nullptr, nullptr,
            nullptr}));

TEST(MeetingLink, NamesFollowTheFirstTestThatHolds)
{
    struct Row
    {
        const char *url;
        const char *name;
    };
    // The first four rows have a name of their own. The other hosts are accepted as meeting links
    // too, but fall back to the plain "Join". "us02web.zoom.us" shows that a sub-host takes the
    // name of its parent host.
    for (const Row r : {Row {"https://us02web.zoom.us/j/1", "Zoom"}, Row {"https://meet.google.com/a", "Meet"},
             Row {"https://teams.microsoft.com/l/x", "Teams"}, Row {"https://x.webex.com/m", "Webex"},
             Row {"https://whereby.com/r", "Join"}, Row {"https://around.co/r", "Join"},
             Row {"https://app.gather.town/x", "Join"}, Row {"https://riverside.fm/studio/x", "Join"},
             Row {"https://tuple.app/c/x", "Join"}, Row {"https://meet.goto.com/1", "Join"}}) {
        const QUrl u(QString::fromLatin1(r.url));
        // Checked beside the name because "Join" is also what `serviceName` gives for an address
        // that is no meeting link; the name alone would not prove the host is known.
        EXPECT_TRUE(MeetingLink::matches(u)) << r.url;
        EXPECT_EQ(MeetingLink::serviceName(u), QString::fromLatin1(r.name)) << r.url;
    }
}

// The verb is shown once: a service named only by "Join" reads "Join", not "Join Join".
TEST(MeetingLink, JoinLabelShowsTheVerbOnce)
{
    struct Row
    {
        const char *url;
        const char *label;
    };
    // A named service gives "Join" plus the name, so "Zoom" becomes "Join Zoom". The last row is
    // not a meeting link and still gets "Join", so a caller cannot use the label to decide whether
    // to offer the button; that is the job of `matches`.
    for (const Row r : {Row {"https://us02web.zoom.us/j/1", "Join Zoom"},
             Row {"https://meet.google.com/a", "Join Meet"}, Row {"https://teams.live.com/meet/9", "Join Teams"},
             Row {"https://x.webex.com/m", "Join Webex"}, Row {"https://facetime.apple.com/join#v=1", "Join FaceTime"},
             Row {"https://app.slack.com/huddle/T1/C2", "Join Huddle"},
             Row {"zoommtg://zoom.us/join?confno=1", "Join Zoom"}, Row {"https://whereby.com/r", "Join"},
             Row {"https://around.co/r", "Join"}, Row {"https://app.gather.town/x", "Join"},
             Row {"https://meet.jit.si/room", "Join"}, Row {"https://discord.gg/abc", "Join"},
             Row {"https://riverside.fm/studio/x", "Join"}, Row {"https://tuple.app/c/x", "Join"},
             Row {"https://meet.goto.com/1", "Join"}, Row {"https://example.org/not-a-meeting", "Join"}}) {
        EXPECT_EQ(MeetingLink::joinLabel(QUrl(QString::fromLatin1(r.url))), QString::fromLatin1(r.label)) << r.url;
    }
}

// Only the services' own hosts (and sub-hosts), over http or https, and their own app schemes:
// the join button hands the address to the desktop's opener.
TEST(MeetingLink, OnlyTheServicesOwnAddressesAreMeetingLinks)
{
    struct Row
    {
        const char *url;
        const char *name; // nullptr: not a meeting link
    };
    for (const Row r : {
             Row {"file:///tmp/zoom.us.desktop", nullptr},
             Row {"smb://evil.example/share/zoom.us/run.desktop", nullptr},
             Row {"javascript:alert(1)//zoom.us", nullptr},
             Row {"steam://run/1234?zoom.us", nullptr},
             Row {"ftp://zoom.us/j/1", nullptr},
             Row {"https://zoom.us.evil.example/j/1", nullptr},
             Row {"https://evilzoom.us/j/1", nullptr},
             Row {"https://evil.example/zoom.us/j/1", nullptr},
             Row {"https://evil.example/?next=https://meet.google.com/abc", nullptr},
             Row {"https://zoom.us@evil.example/j/1", nullptr},
             Row {"https://app.slack.com/client/huddle", nullptr},
             Row {"https://slack.com/huddle/T1/C2", nullptr},
             Row {"https://app.slack.com/huddles/T1", nullptr},
             Row {"https://ACME.Zoom.US/j/1", "Zoom"},
             Row {"http://zoom.us:8443/j/1", "Zoom"},
             Row {"https://teams.live.com/meet/9", "Teams"},
             Row {"https://app.slack.com/huddle/T1/C2", "Huddle"},
             Row {"zoommtg://zoom.us/join?confno=123", "Zoom"},
             Row {"msteams:/l/meetup-join/19%3ameeting", "Teams"},
         }) {
        const QUrl u(QString::fromLatin1(r.url));
        EXPECT_EQ(MeetingLink::matches(u), r.name != nullptr) << r.url;
        // A null name stands for two expectations: `matches` is false, and `serviceName` still
        // returns the fallback "Join" rather than an empty text.
        EXPECT_EQ(MeetingLink::serviceName(u), QString::fromLatin1(r.name ? r.name : "Join")) << r.url;
    }
}

TEST(MeetingLink, HugeNotesStillFindTheLink)
{
    CalendarEvent e;
    // One unbroken run of 300,000 characters comes before the link, so a search that gives up on
    // long input or looks only at the start would miss it. The space before "https" keeps the
    // address apart from the run.
    e.notes = QString(300000, QLatin1Char('x')) + QStringLiteral(" https://zoom.us/j/1 ");
    ASSERT_TRUE(MeetingLink::url(e));
}

} // namespace
