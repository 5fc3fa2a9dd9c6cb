/*
 * Decides which recap notifications are due at a given moment, using a manual clock, an in-memory
 * flag store and a notifier that records requests. Most tests set the time, run one check, then
 * compare the titles posted with the flag keys written. A flag marks a recap as dealt with: it is
 * written after a successful post or when the period has nothing to show. It stays unwritten while
 * reminders are off or the post is refused, so a later check the same day can still announce the
 * recap.
 */
#include "insights/wrapped_reminders.h"

#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/notifier/fake_user_notifier.h"

#include <gtest/gtest.h>

namespace {

QDateTime at(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

class WrappedRemindersTest : public ::testing::Test
{
protected:
    // Built on first use, so a test can reset the pointer and get a fresh object on the same
    // fixture. The lambdas read the switch and the figures through this, so a change to either
    // counts from the next check.
    WrappedReminders &reminders()
    {
        if (!m_reminders)
            m_reminders = std::make_unique<WrappedReminders>(WrappedReminders::Services {
                clock, flags, notifier, [this] { return enabled; }, [this] { return sources(); }});
        return *m_reminders;
    }
    // Two focus blocks on every day with figures, unless the days are empty.
    WrappedSummary::Sources sources() const
    {
        WrappedSummary::Sources s;
        s.historyDay = [this](const QString &) -> std::optional<WrappedSummary::HistoryDay> {
            if (empty)
                return std::nullopt;
            return WrappedSummary::HistoryDay {2, 50, 0, 0};
        };
        return s;
    }
    // Moves the clock along with the argument, so both sources of the time agree.
    void checkAt(const QDateTime &now)
    {
        clock.setWallTime(now);
        reminders().check(now);
    }
    QStringList titles() const
    {
        QStringList out;
        for (const auto &r : notifier.posted())
            out << r.title;
        return out;
    }
    // Lists the keys in the order written, with repeats, so a needless second write would show.
    QStringList setFlags() const
    {
        QStringList out;
        for (const auto &w : flags.writes())
            out << w.first;
        return out;
    }

    ManualClock clock {at(2026, 3, 2, 8)};
    MemoryDefaultsStore flags;
    FakeUserNotifier notifier;
    bool enabled = true;
    bool empty = false;
    // Declared last so that it is destroyed before the clock, store and notifier it works with.
    std::unique_ptr<WrappedReminders> m_reminders;
};

} // namespace

TEST_F(WrappedRemindersTest, AnnouncesEachDueRecapOnceFromNineOClock)
{
    struct Case
    {
        const char *what;
        QDateTime now;
        QStringList titles;
        QStringList flags;
    };
    // 2 March 2026 is a Monday; 1 March a Sunday; 1 June a Monday.
    const Case cases[] = {
        {"Monday 08:59", at(2026, 3, 2, 8, 59), {}, {}},
        {"Monday 09:00", at(2026, 3, 2, 9), {"Your week is wrapped"}, {"wrapped.week.2026-03-02"}},
        {"Tuesday", at(2026, 3, 3, 10), {}, {}},
        {"Sunday the 1st", at(2026, 3, 1, 10), {"Your February is wrapped"}, {"wrapped.month.2026-3"}},
        {"Monday the 1st", at(2026, 6, 1, 9, 30), {"Your May is wrapped", "Your week is wrapped"},
            {"wrapped.month.2026-6", "wrapped.week.2026-06-01"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without flags. Tuesday therefore shows that a missed Monday is not made
        // up for later, rather than that Monday's flag was found.
        m_reminders.reset();
        notifier.clear();
        flags = MemoryDefaultsStore();
        checkAt(c.now);
        EXPECT_EQ(titles(), c.titles);
        EXPECT_EQ(setFlags(), c.flags);
        // The follow-up check would not hold for 08:59: thirty minutes later it is 09:29, when the
        // recap is due.
        if (c.titles.isEmpty())
            continue;
        // A second check the same day finds the flags.
        notifier.clear();
        checkAt(c.now.addSecs(1800));
        EXPECT_TRUE(notifier.posted().isEmpty());
    }
}

TEST_F(WrappedRemindersTest, TheNotificationCarriesThePeriodForTheTap)
{
    checkAt(at(2026, 3, 2, 9));
    ASSERT_EQ(notifier.posted().size(), 1);
    const UserNotificationRequest &r = notifier.posted().first();
    EXPECT_EQ(r.identifier, QStringLiteral("wrapped.lastWeek"));
    // All days tie at 50 minutes and the earliest wins, hence Monday, the first day of last week.
    EXPECT_EQ(r.body, QStringLiteral("Your most focused day was Monday. Click to see your recap."));
    // The raw value travels with the request so that a tap can be turned back into a period.
    EXPECT_EQ(r.userInfo, (QVariantMap {{QStringLiteral("wrapped"), QStringLiteral("lastWeek")}}));
    EXPECT_TRUE(r.actions.isEmpty());
}

TEST_F(WrappedRemindersTest, EmptyPeriodsAndTheOffSwitch)
{
    // Nothing to show: the flag is set at once and nothing is posted, then or later.
    empty = true;
    checkAt(at(2026, 3, 2, 9));
    EXPECT_TRUE(notifier.posted().isEmpty());
    EXPECT_EQ(setFlags(), QStringList {QStringLiteral("wrapped.week.2026-03-02")});
    // There are figures now, so only the flag written at 09:00 keeps the recap from being posted.
    empty = false;
    checkAt(at(2026, 3, 2, 9, 30));
    EXPECT_TRUE(notifier.posted().isEmpty());

    // Off on the due day touches no flag; switched on again the same day, it announces.
    m_reminders.reset();
    flags = MemoryDefaultsStore();
    enabled = false;
    checkAt(at(2026, 3, 9, 9));
    EXPECT_TRUE(flags.writes().isEmpty());
    enabled = true;
    checkAt(at(2026, 3, 9, 9, 30));
    EXPECT_EQ(titles(), QStringList {QStringLiteral("Your week is wrapped")});
}

TEST_F(WrappedRemindersTest, ARefusedNotificationIsTriedAgainAtTheNextCheck)
{
    notifier.setPostFailure(QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
    clock.setWallTime(at(2026, 3, 2, 9, 10));
    // start() runs a check at once instead of waiting for the first interval. The fake records
    // refused requests too, hence one posted request and no flag.
    reminders().start();
    EXPECT_EQ(notifier.posted().size(), 1);
    EXPECT_TRUE(flags.writes().isEmpty());

    // The 30-minute timer brings the next check; this time the desktop takes it.
    notifier.setPostFailure({});
    clock.advance(WrappedReminders::kCheckIntervalMs);
    EXPECT_EQ(notifier.posted().size(), 2);
    EXPECT_EQ(setFlags(), QStringList {QStringLiteral("wrapped.week.2026-03-02")});
    // At 10:10 the timer fires again, but the flag set at 09:40 holds the count at two.
    clock.advance(WrappedReminders::kCheckIntervalMs);
    EXPECT_EQ(notifier.posted().size(), 2);
}
