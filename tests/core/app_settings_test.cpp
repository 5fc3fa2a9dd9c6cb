#include "core/app_settings.h"
#include "platform/autostart/login_item.h"
#include "platform/defaults/memory_defaults_store.h"

#include <gtest/gtest.h>

TEST(AppSettingsLoading, EmptyDefaultsGiveTheDefaultsAndWriteNothing)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings(store, login);
    EXPECT_DOUBLE_EQ(settings.hoverDelay(), 0.2);
    EXPECT_TRUE(settings.simulateNotch());
    EXPECT_EQ(settings.enabledTabs().size(), 17);
    EXPECT_TRUE(store.writes().isEmpty());
}
