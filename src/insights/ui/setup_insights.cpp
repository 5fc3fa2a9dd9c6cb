#include "insights/ui/setup_insights.h"

#include "components/tool_pages.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/notch_state.h"
#include "insights/cursor_mileage.h"
#include "insights/screen_time_tracker.h"
#include "insights/wrapped_card.h"
#include "insights/wrapped_sources.h"
#include "insights/ui/screen_time_view.h"
#include "platform/clock/clock.h"
#include "platform/pointer/x11_pointer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace {

constexpr int kWrappedOutDelayMs = 4000;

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
                .arg(s.mostFocusedDay ? QStringLiteral("Your most focused day was ") + *s.mostFocusedDay
                                      : s.cursorMilestone());
        });
    }
}

} // namespace

void setupInsights(InsightsSetup setup)
{
    if (qEnvironmentVariableIsSet("PERCHKIT_TEST_WRAPPED_OUT")) {
        const QString folder = qEnvironmentVariable("PERCHKIT_TEST_WRAPPED_OUT");
        QTimer::singleShot(kWrappedOutDelayMs, qApp, [folder] { writeWrappedCards(folder); });
    }

    ScreenTimeTracker &tracker = ScreenTimeTracker::shared();
    tracker.start();
    // A quit (the menu, SIGTERM, SIGINT) keeps the last minute of screen time.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &tracker, [&tracker] { tracker.flush(); });

    // The pointer is followed over the whole desktop, not only over our own windows.
    auto *pointer = new X11PointerMotion(qApp);
    CursorMileage &mileage = CursorMileage::shared();
    QObject::connect(pointer, &PointerMotion::moved, &mileage, [&mileage](QPoint p) { mileage.record(p); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &mileage, [&mileage] { mileage.flush(); });

    ToolPages::registerPage(Tab::screenTime, [setup](NotchState &state, QWidget *parent) -> QWidget * {
        ScreenTimeView::Actions actions;
        actions.collapse = [&state] { state.collapse(); };
        actions.showWrapped = setup.showWrapped;
        actions.showToolSettings = [open = setup.openSettings] {
            AppSettings::shared().setSettingsTab(AppSettings::SettingsTab::tools);
            if (open)
                open();
        };
        return new ScreenTimeView(state, ScreenTimeTracker::shared(), AppSettings::shared().defaults(),
            Clock::system(), actions, parent);
    });
}
