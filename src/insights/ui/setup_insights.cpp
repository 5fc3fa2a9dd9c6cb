#include "insights/ui/setup_insights.h"

#include "agents/ai_usage_model.h"
#include "components/tool_pages.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/demo_mode.h"
#include "core/env_flags.h"
#include "core/notch_state.h"
#include "insights/cursor_mileage.h"
#include "insights/mileage_card.h"
#include "insights/screen_time_tracker.h"
#include "insights/ui/mileage_share.h"
#include "insights/ui/screen_time_view.h"
#include "insights/ui/wrapped_window.h"
#include "insights/wrapped_card.h"
#include "insights/wrapped_model.h"
#include "insights/wrapped_reminders.h"
#include "insights/wrapped_sources.h"
#include "platform/clock/clock.h"
#include "platform/paths/app_paths.h"
#include "platform/pointer/x11_pointer.h"
#include "platform/session/login_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int kWrappedOutDelayMs = 4000;
constexpr int kShareDelayMs = 2000;
constexpr int kCardDelayMs = 1000;
constexpr int kOpenWrappedDelayMs = 4500;

// The four recap cards into a folder, one log line each (a test hook).
void writeWrappedCards(const QString &folder)
{
    for (WrappedPeriod period : WrappedPeriods::all) {
        const WrappedSummary s = WrappedSummary::make(period, QDateTime::currentDateTime(), WrappedSources::app());
        const WrappedCardOptions options {true, true, period == WrappedPeriod::lastMonth};
        if (const auto png = WrappedCard::png(WrappedCard::make(s, options))) {
            QFile file(QDir(folder).filePath(WrappedPeriods::rawValue(period) + QStringLiteral(".png")));
            if (file.open(QIODevice::WriteOnly))
                file.write(*png);
        }
        DebugLog::write([&] {
            return QStringLiteral("wrapped test: %1 %2 focus=%3 cursor=%4km top=%5 ai=%6 headline=%7")
                .arg(WrappedPeriods::rawValue(period), s.rangeText())
                .arg(s.focusBlocks)
                .arg(QString::asprintf("%.1f", s.cursorKm), s.topApp ? s.topApp->first : QStringLiteral("-"))
                .arg(s.aiTokens)
                .arg(s.highlight());
        });
    }
}

// The share menu as the dashboard's share button would open it: 300 points below the top of
// the main screen, at its centre.
void presentShareForTest(const std::function<void()> &collapse)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect frame = screen ? screen->geometry() : QRect();
    MileageShare::shared().present(QRect(frame.x() + frame.width() / 2, frame.y() + 300 - 12, 12, 12), collapse);
}

// The mileage card into Downloads, then quit.
void writeCardAndQuit()
{
    CursorMileage &mileage = CursorMileage::shared();
    const auto saved = MileageCard::saveToDownloads(
        mileage.metersToday(), mileage.recentDays(7), AppPaths::downloadsDir(), Clock::system().now());
    DebugLog::write([&] { return QStringLiteral("card: wrote ") + saved.value_or(QStringLiteral("nothing")); });
    QCoreApplication::quit();
}

} // namespace

void setupInsights(InsightsSetup setup)
{
    if (EnvFlags::isSet("PERCHKIT_TEST_SHARE"))
        QTimer::singleShot(kShareDelayMs, qApp, [collapse = setup.collapseForShare] { presentShareForTest(collapse); });
    if (EnvFlags::isSet("PERCHKIT_TEST_CARD"))
        QTimer::singleShot(kCardDelayMs, qApp, [] { writeCardAndQuit(); });
    if (qEnvironmentVariableIsSet("PERCHKIT_TEST_WRAPPED_OUT")) {
        const QString folder = qEnvironmentVariable("PERCHKIT_TEST_WRAPPED_OUT");
        QTimer::singleShot(kWrappedOutDelayMs, qApp, [folder] { writeWrappedCards(folder); });
    }

    if (EnvFlags::isSet("PERCHKIT_OPEN_WRAPPED"))
        QTimer::singleShot(kOpenWrappedDelayMs, qApp, [] { WrappedWindow::shared().show(std::nullopt); });

    // Once the recap has been looked at, each finished scan of the agents' logs refreshes it.
    QObject::connect(&AIUsageModel::shared(), &AIUsageModel::lastScanChanged, &WrappedModel::shared(),
        &WrappedModel::aiScanFinished);
    if (setup.notifier) {
        static auto *reminders
            = new WrappedReminders({Clock::system(), AppSettings::shared().defaults(), *setup.notifier,
                                       [] { return AppSettings::shared().wrappedReminders(); },
                                       [] { return WrappedSources::app(); }, DemoMode::isOn()},
                qApp);
        reminders->start();
    }

    ScreenTimeTracker &tracker = ScreenTimeTracker::shared();
    tracker.start();
    // A quit (the menu, SIGTERM, SIGINT) keeps the last minute of screen time.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &tracker, [&tracker] { tracker.flush(); });

    // The pointer is followed over the whole desktop, not only over our own windows.
    auto *pointer = new X11PointerMotion(qApp);
    CursorMileage &mileage = CursorMileage::shared();
    QObject::connect(pointer, &PointerMotion::moved, &mileage, [&mileage](QPoint p) { mileage.record(p); });
    QObject::connect(pointer, &PointerMotion::travelled, &mileage,
        [&mileage](QPoint p, double path) { mileage.recordTravel(p, path); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &mileage, [&mileage] { mileage.flush(); });

    // Sleep stops the clock and saves both (the sleep waits for it); a lock only stops the clock.
    LoginSession &session = LoginSession::shared();
    QObject::connect(&session, &LoginSession::aboutToSleep, &tracker, [&tracker, &mileage] {
        tracker.setAsleep(true);
        tracker.flush();
        mileage.flush();
    });
    QObject::connect(&session, &LoginSession::resumed, &tracker, [&tracker] { tracker.setAsleep(false); });
    QObject::connect(&session, &LoginSession::lockedChanged, &tracker, &ScreenTimeTracker::setLocked);

    ToolPages::registerPage(Tab::screenTime, [setup](NotchState &state, QWidget *parent) -> QWidget * {
        ScreenTimeView::Actions actions;
        actions.collapse = [&state] { state.collapse(); };
        actions.showWrapped = setup.showWrapped;
        actions.showToolSettings = [open = setup.openSettings] {
            AppSettings::shared().setSettingsTab(AppSettings::SettingsTab::tools);
            if (open)
                open();
        };
        return new ScreenTimeView(
            state, ScreenTimeTracker::shared(), AppSettings::shared().defaults(), Clock::system(), actions, parent);
    });
}
