#pragma once

#include "components/animation.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/locale_dates.h"
#include "core/notch_state.h"
#include "core/wrapped_history.h"
#include "dashboard/ui/dashboard_models.h"
#include "media/media_fixture.h" // readable QStrings in failures
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "support/panel_shot.h"
#include "support/test_env.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace dashtest {

// What every cell runs on: Tuesday 8 December 2026 at noon, settings in memory, a recording
// desktop and a recap history in a fresh folder, en_US dates, no animations.
class World : public ::testing::Test
{
protected:
    World()
    {
        Anim::setDisabled(true);
        LocaleDates::setLocaleForTesting(QStringLiteral("en_US"));
    }
    ~World() override
    {
        LocaleDates::setLocaleForTesting(QString());
        Anim::setDisabled(false);
    }

    [[nodiscard]] DashboardModels models()
    {
        DashboardModels m {settings, clock, opener};
        m.history = &history;
        return m;
    }

    ManualClock clock {QDateTime(QDate(2026, 12, 8), QTime(12, 0))};
    MemoryDefaultsStore defaults;
    FakeLoginItem login;
    AppSettings settings {defaults, login};
    LiveActivityCenter center {clock};
    FakeDesktopOpener opener;
    QuitSaves quit;
    WrappedHistory history {
        std::make_shared<DiskStoreFile>(
            testenv::freshDir(QStringLiteral("hist")) + QStringLiteral("/wrapped-history.json"), WrappedHistory::kFile),
        quit, {clock}};
    NotchState state;
};

// Lays a cell out at a dashboard cell's content size, on the panel's dark ground.
inline QImage show(QWidget &w, QSize size = QSize(172, 128))
{
    return panelshot::shoot(w, size, w.objectName());
}

using panelshot::click;

// Whether w is shown inside its top-level (not hidden by itself or an ancestor).
inline bool seen(const QWidget *w)
{
    return w && w->isVisibleTo(w->window());
}

} // namespace dashtest
