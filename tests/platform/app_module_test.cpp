#include "platform/calendar/calendar_server_module.h"
#include "platform/calendar/fake_calendar_backend.h"
#include "platform/camera/camera_module.h"
#include "platform/modules/app_module.h"
#include "support/wait_until.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Every way a module can be unusable gives one line naming the module and why.
TEST(AppModule, UnusableModulesAreOneLineErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("text.so"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library\n");
    f.close();
    QDir().mkpath(dir.filePath(QStringLiteral("folder.so")));
    const QString real = QStringLiteral(CAMERA_MODULE_DIR "/") + QString::fromLatin1(kCameraModule);

    struct Case
    {
        QString path;
        const char *symbol;
        QString says;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("absent.so")), kCameraEntry, QStringLiteral("is not installed")},
        {dir.filePath(QStringLiteral("folder.so")), kCameraEntry, QStringLiteral("is not installed")},
        {text, kCameraEntry, QStringLiteral("failed to load")},
        {real, "no_such_entry", QStringLiteral("lacks no_such_entry")},
    };
    for (const Case &c : cases) {
        const auto got = AppModule::resolveAt(c.path, c.symbol);
        ASSERT_FALSE(got.ok()) << c.path.toStdString();
        EXPECT_TRUE(got.error().contains(c.says)) << got.error().toStdString();
        EXPECT_TRUE(got.error().contains(c.path)) << got.error().toStdString();
        EXPECT_FALSE(got.error().contains(QLatin1Char('\n'))) << got.error().toStdString();
    }
    const auto found = AppModule::resolveAt(real, kCameraEntry);
    ASSERT_TRUE(found.ok()) << found.error().toStdString();
    EXPECT_NE(found->address, nullptr);
}

// Without its module the calendar server is a source with no calendars: the pages show the same
// state as with no server running, saving fails with a short reason, and the log says why.
TEST(AppModule, MissingCalendarModuleIsAnEmptySource)
{
    QTemporaryDir empty;
    QStringList logged;
    auto backend = loadCalendarServer([&](const QString &line) { logged << line; }, empty.path());
    ASSERT_TRUE(backend);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Calendar server unavailable: ")));
    EXPECT_TRUE(logged[0].contains(QStringLiteral("is not installed")));
    EXPECT_EQ(backend->eventAccess(), CalendarAccess::notDetermined);
    EXPECT_EQ(backend->reminderAccess(), CalendarAccess::notDetermined);

    QObject context;
    std::optional<QList<CalendarEvent>> events;
    std::optional<Result<void>> added;
    backend->fetchEvents(QDate(2026, 3, 2), &context, [&](QList<CalendarEvent> l) { events = l; });
    backend->addReminder(QStringLiteral("Buy milk"), &context, [&](Result<void> r) { added = r; });
    // Answers come later, never from inside the call.
    EXPECT_FALSE(events.has_value());
    EXPECT_FALSE(added.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events && added; }, 2000));
    EXPECT_TRUE(events->isEmpty());
    EXPECT_FALSE(added->ok());
    EXPECT_EQ(added->error(), QStringLiteral("Calendar server unavailable"));

    // An asker gone before the answer gets none.
    bool answered = false;
    {
        QObject gone;
        backend->fetchReminders(&gone, [&](QList<CalendarReminder>) { answered = true; });
    }
    ASSERT_TRUE(testenv::drainQueued());
    EXPECT_FALSE(answered);
}

// Without its module the camera fails each start with the reason, so the mirror says the camera
// is unavailable instead of waiting for frames.
TEST(AppModule, MissingCameraModuleFailsEachStart)
{
    QTemporaryDir empty;
    auto pipeline = loadCameraPipeline(empty.path());
    ASSERT_TRUE(pipeline);
    EXPECT_TRUE(pipeline->hasCamera());
    EXPECT_EQ(pipeline->authorization(), CameraAuthorization::authorized);
    QSignalSpy failed(pipeline.get(), &CameraPipeline::failed);
    pipeline->start();
    EXPECT_EQ(failed.size(), 0);
    ASSERT_TRUE(failed.wait(2000));
    EXPECT_TRUE(failed[0][0].toString().startsWith(QStringLiteral("Camera unavailable: ")));
    pipeline->stop();
    pipeline->start();
    ASSERT_TRUE(failed.wait(2000));
    EXPECT_TRUE(pipeline->currentFrame().isNull());
}

// The real module on a machine without a sound server: asking for the camera keeps Qt
// Multimedia's sound-server warning off the log, and every other message still gets through.
TEST(AppModule, CameraModuleKeepsTheSoundServerWarningOffTheLog)
{
    static QStringList seen;
    seen.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { seen << message; });
    {
        auto pipeline = loadCameraPipeline(QStringLiteral(CAMERA_MODULE_DIR));
        ASSERT_TRUE(pipeline);
        (void)pipeline->hasCamera(); // the first device query, as the mirror makes it
        qWarning("PulseAudioService: pa_context_connect() failed");
        qWarning("camera: something else");
        // A named category: the macro uses it past the statement's first expression.
        const QLoggingCategory category("qt.multimedia.test");
        qCWarning(category, "PulseAudioService: in a category of its own");
    }
    qInstallMessageHandler(before);
    EXPECT_EQ(seen.join(QStringLiteral(" | ")).toStdString(),
        "camera: something else | PulseAudioService: in a category of its own");
}

// The stand-in the app starts with: no source and nothing loaded until load() or the first
// fetch; then it follows the made back-end and says its access may have changed.
TEST(AppModule, DeferredCalendarLoadsOnceWhenAskedOrUsed)
{
    for (const bool byFetch : {false, true}) {
        int made = 0;
        FakeCalendarBackend *fake = nullptr;
        DeferredCalendarBackend deferred([&] {
            ++made;
            auto f = std::make_unique<FakeCalendarBackend>();
            f->setEventAccess(CalendarAccess::fullAccess);
            CalendarEvent standUp;
            standUp.identifier = QStringLiteral("c/1");
            standUp.title = QStringLiteral("Stand-up");
            standUp.start = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
            standUp.end = standUp.start.addSecs(900);
            f->setEvents({standUp});
            fake = f.get();
            return f;
        });
        EXPECT_EQ(deferred.eventAccess(), CalendarAccess::notDetermined);
        EXPECT_EQ(made, 0);
        QSignalSpy access(&deferred, &CalendarBackend::accessChanged);
        QSignalSpy changed(&deferred, &CalendarBackend::changed);
        QObject context;
        std::optional<QList<CalendarEvent>> events;
        if (byFetch)
            deferred.fetchEvents(QDate(2026, 3, 2), &context, [&](QList<CalendarEvent> l) { events = l; });
        else
            deferred.load();
        deferred.load();
        EXPECT_EQ(made, 1);
        EXPECT_EQ(access.size(), 1);
        EXPECT_EQ(deferred.eventAccess(), CalendarAccess::fullAccess);
        if (byFetch) {
            ASSERT_NE(fake, nullptr);
            EXPECT_EQ(fake->flush(), 1);
            ASSERT_TRUE(events.has_value());
            ASSERT_EQ(events->size(), 1);
        }
        ASSERT_NE(fake, nullptr);
        fake->emitChanged();
        EXPECT_EQ(changed.size(), 1);
    }
    // A factory that makes nothing leaves a source with no calendars, not a crash.
    DeferredCalendarBackend empty([] { return std::unique_ptr<CalendarBackend>(); });
    empty.load();
    EXPECT_EQ(empty.eventAccess(), CalendarAccess::notDetermined);
}

} // namespace
