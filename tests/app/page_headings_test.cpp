// The small headings that open tool pages sit alike: a page's first heading starts at the same
// height under the panel's header on every tool that opens with one.
#include "agents/claude_hooks.h"
#include "agents/demo_ai_usage.h"
#include "agents/ui/ai_usage_view.h"
#include "calc/rates.h"
#include "calc/ui/calc_view.h"
#include "components/static_labels.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/notch_state.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clipboard/fake_clipboard.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/files/file_source.h"
#include "platform/procfs/fake_process_table.h"
#include "support/panel_shot.h"
#include "support/test_env.h"
#include "tools/demo_menu_bar_source.h"
#include "tools/menu_bar_icons.h"
#include "tools/ui/menu_bar_view.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The page's content area in a 1040-px panel (the panel less its rail and the page's margins).
constexpr QSize kPageSize {948, 272};

// The top of the visible small heading nearest the page's top edge, in page coordinates.
int firstHeadingTop(QWidget &page)
{
    int top = -1;
    for (Eyebrow *heading : page.findChildren<Eyebrow *>()) {
        if (!heading->isVisibleTo(&page))
            continue;
        const int y = heading->mapTo(&page, QPoint()).y();
        top = top < 0 ? y : std::min(top, y);
    }
    return top;
}

class PageHeadingsTest : public ::testing::Test
{
protected:
    ManualClock clock {QDateTime(QDate(2026, 3, 4), QTime(12, 0))};
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    LiveActivityCenter center {clock};
    NotchState state;
};

TEST_F(PageHeadingsTest, TrayIconsCalculatorAndAIUsageStartTheirFirstHeadingAtOneHeight)
{
    FakeClipboard clipboard;
    FixedRateProvider rates;
    CalcView calc(state, store, rates, clock, clipboard);
    panelshot::shoot(calc, kPageSize, QStringLiteral("headings-calc"));

    FakeProcessTable processes;
    const QString dir = testenv::freshDir(QStringLiteral("headings"));
    DemoAIUsageModel usage({clock, center, settings, processes, FileSource::system(), dir, {}});
    usage.start();
    ClaudeSettingsHooks hooks {{dir + QStringLiteral("/settings.json"), dir + QStringLiteral("/events.jsonl")}};
    FakeDesktopOpener opener;
    AIUsageView ai(usage, hooks, opener, state, settings);
    panelshot::shoot(ai, kPageSize, QStringLiteral("headings-ai-usage"));

    DemoMenuBarSource source;
    MenuBarIcons icons {{source, clock}};
    MenuBarView tray(icons, state);
    panelshot::shoot(tray, kPageSize, QStringLiteral("headings-tray"));

    const int calcTop = firstHeadingTop(calc);
    ASSERT_GE(calcTop, 0) << "the calculator's history heading";
    EXPECT_EQ(firstHeadingTop(ai), calcTop) << "AI usage's first heading";
    EXPECT_EQ(firstHeadingTop(tray), calcTop) << "the tray icons' first heading";
}

} // namespace
