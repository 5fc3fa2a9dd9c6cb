// The settings area as the app's root sets it up: the update note checks the feed on its own only
// when asked to (never in demo mode), and "Check now" is offered only with a check to run.
#include "agents/claude_hooks.h"
#include "core/permission_prompting.h"
#include "core/shell_actions.h"
#include "platform/hotkeys/fake_global_keys.h"
#include "platform/net/fake_http_client.h"
#include "settings/ui/setup_settings.h"
#include "support/fake_app_context.h"
#include "support/test_env.h"
#include "tools/quick_toggles.h"
#include "tools/tool_shortcuts.h"

#include <gtest/gtest.h>

namespace {

class NoHooks final : public AgentHooks
{
public:
    [[nodiscard]] bool isInstalled() const override { return false; }
    Result<> install() override { return Result<>::success(); }
    Result<> uninstall() override { return Result<>::success(); }
};

class SetupSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override { PermissionPrompting::setOpenHandler(nullptr); }

    FakeAppContext fake {testenv::freshDir(QStringLiteral("settings-history")) + QStringLiteral("/h.json")};
    AppContext &app = fake.app;
    ManualClock &clock = fake.clock;
    FakeHttpClient network;
    FakeGlobalKeys keys;
    ToolShortcuts shortcuts {fake.store, keys};
    QuickToggles toggles {{{}, clock, nullptr, QString()}};
    NoHooks hooks;
    ShellActions shell;
};

TEST_F(SetupSettingsTest, TheUpdateNoteChecksOnItsOwnOnlyWhenAsked)
{
    // Should a check start anyway, it finds no feed to ask.
    for (const bool onSchedule : {false, true}) {
        const int timersBefore = clock.activeTimerCount();
        SettingsArea area = setupSettings({.app = app,
            .network = network,
            .shortcuts = shortcuts,
            .toggles = toggles,
            .hooks = hooks,
            .checkForUpdates = [] {},
            .checkOnSchedule = onSchedule,
            .updateFeed = QStringLiteral("%%no feed"),
            .shell = shell});
        ASSERT_TRUE(area.updates);
        EXPECT_EQ(clock.activeTimerCount() > timersBefore, onSchedule) << onSchedule;
    }
}

} // namespace
