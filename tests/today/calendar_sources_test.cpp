#include "today/calendar_sources.h"

#include "platform/calendar/fake_calendar_backend.h"
#include "platform/defaults/memory_defaults_store.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Sources
{
    MemoryDefaultsStore defaults;
    FakeCalendarBackend *desktop = nullptr;
    QStringList foldersMade;
    std::unique_ptr<CalendarSources> sources;

    explicit Sources(CalendarAccess desktopAccess, QJsonObject stored = {})
        : defaults(std::move(stored))
    {
        sources = std::make_unique<CalendarSources>(
            defaults,
            [this, desktopAccess] {
                auto b = std::make_unique<FakeCalendarBackend>();
                b->setEventAccess(desktopAccess);
                b->setReminderAccess(desktopAccess);
                desktop = b.get();
                return b;
            },
            [this](const QString &folder) {
                foldersMade << folder;
                auto b = std::make_unique<FakeCalendarBackend>();
                // A folder that is not there reads as denied.
                b->setEventAccess(
                    folder.contains(QLatin1String("missing")) ? CalendarAccess::denied : CalendarAccess::fullAccess);
                return b;
            });
    }
};

TEST(CalendarSources, DesktopServerCountsOnlyWithACalendar)
{
    Sources none(CalendarAccess::notDetermined);
    EXPECT_EQ(none.sources->eventAccess(), CalendarAccess::notDetermined);
    Sources server(CalendarAccess::fullAccess);
    EXPECT_EQ(server.sources->eventAccess(), CalendarAccess::fullAccess);
    EXPECT_EQ(server.sources->active(), server.desktop);
}

TEST(CalendarSources, ChosenFolderWinsAndIsRemembered)
{
    Sources s(CalendarAccess::fullAccess, QJsonObject {{CalendarSources::kFolderKey, QStringLiteral("/cal/missing")}});
    EXPECT_EQ(s.foldersMade, QStringList {QStringLiteral("/cal/missing")});
    EXPECT_EQ(s.desktop, nullptr); // the server is not even asked
    EXPECT_EQ(s.sources->eventAccess(), CalendarAccess::denied);

    QSignalSpy access(s.sources.get(), &CalendarBackend::accessChanged);
    s.sources->useFolder(QStringLiteral("/cal/work"));
    EXPECT_EQ(s.defaults.value(CalendarSources::kFolderKey).toString(), QStringLiteral("/cal/work"));
    EXPECT_EQ(s.sources->eventAccess(), CalendarAccess::fullAccess);
    EXPECT_EQ(access.count(), 1);

    // Forgetting the folder falls back to the server.
    s.sources->useFolder({});
    EXPECT_FALSE(s.defaults.contains(CalendarSources::kFolderKey));
    EXPECT_EQ(s.sources->active(), s.desktop);
}

TEST(CalendarSources, OnlyTheActiveSourceSpeaks)
{
    Sources s(CalendarAccess::fullAccess);
    auto *desktop = s.desktop;
    s.sources->useFolder(QStringLiteral("/cal/work"));
    QSignalSpy changed(s.sources.get(), &CalendarBackend::changed);
    desktop->emitChanged();
    EXPECT_EQ(changed.count(), 0);
    static_cast<FakeCalendarBackend *>(s.sources->active())->emitChanged();
    EXPECT_EQ(changed.count(), 1);
}

TEST(CalendarSources, WithoutASourceAnswersEmptyAndRefusesSaves)
{
    MemoryDefaultsStore defaults;
    CalendarSources sources(defaults, nullptr, nullptr);
    QObject context;
    std::optional<int> count;
    std::optional<bool> saved;
    sources.fetchEvents(QDate(2026, 3, 2), &context, [&](QList<CalendarEvent> l) { count = int(l.size()); });
    sources.addReminder(QStringLiteral("x"), &context, [&](Result<void> r) { saved = r.ok(); });
    EXPECT_FALSE(count); // never from inside the call
    EXPECT_TRUE(QTest::qWaitFor([&] { return count && saved; }, 2000));
    EXPECT_EQ(*count, 0);
    EXPECT_FALSE(*saved);
    EXPECT_FALSE(sources.promptForFolder());
    int shown = 0;
    sources.setFolderPicker([&] { ++shown; });
    EXPECT_TRUE(sources.promptForFolder());
    EXPECT_EQ(shown, 1);
}

} // namespace
