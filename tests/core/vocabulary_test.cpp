/*
 * Checks the raw names, titles, order and defaults of tabs, dashboard tiles and quick toggles, and
 * the state a new NotchState starts in. EnumTable's order check is tested at compile time, the
 * rest at run time. Raw names have to match exactly, case included.
 */
#include "core/dash_tile.h"
#include "core/enum_table.h"
#include "core/notch_state.h"
#include "core/quick_toggle.h"
#include "core/tab.h"

#include <gtest/gtest.h>

namespace {
// Rows are found by position, so a table out of declaration order is caught where it is made.
enum class Pair { first, second };
// Row type for the two checks below. They run at compile time, so a wrong answer from
// inDeclarationOrder stops the build instead of failing a test.
struct PairRow
{
    Pair value;
    const char *raw;
};
static_assert(
    EnumTable(std::to_array<PairRow>({{Pair::first, "first"}, {Pair::second, "second"}})).inDeclarationOrder());
// The same rows swapped; a check that said yes to everything would pass the first assertion but
// not this one.
static_assert(
    !EnumTable(std::to_array<PairRow>({{Pair::second, "second"}, {Pair::first, "first"}})).inDeclarationOrder());

// Lets expected layouts be written as names and compared in order.
QStringList raw(const QList<DashTile> &tiles)
{
    QStringList out;
    for (DashTile t : tiles)
        out << DashTiles::rawValue(t);
    return out;
}
} // namespace

TEST(TabVocabulary, RawValuesMatchExactlyAndRoundTrip)
{
    // Adding or removing a tab means updating this count.
    EXPECT_EQ(Tabs::all().size(), 17);
    for (Tab t : Tabs::all())
        EXPECT_EQ(Tabs::fromRawValue(Tabs::rawValue(t)), t);
    // Lookup takes raw names, not titles: the tab titled Pomodoro is stored under another name, so
    // neither string finds one.
    EXPECT_FALSE(Tabs::fromRawValue(QStringLiteral("Focus")));
    EXPECT_FALSE(Tabs::fromRawValue(QStringLiteral("pomodoro")));
    EXPECT_EQ(Tabs::title(Tab::focus), QStringLiteral("Pomodoro"));
    EXPECT_EQ(Tabs::title(Tab::calc), QStringLiteral("Calculator"));
    EXPECT_EQ(Tabs::title(Tab::stats), QStringLiteral("System Analytics"));
    EXPECT_EQ(Tabs::rawValue(Tabs::all().first()), QStringLiteral("dashboard"));
    EXPECT_EQ(Tabs::rawValue(Tabs::all().last()), QStringLiteral("support"));
}

TEST(DashTileNormalisation, CutsAndFillsToEightDistinct)
{
    struct Case
    {
        QList<DashTile> in;
        QStringList expected;
    };
    // Runs from the seventh tile to the end. As a full layout of distinct tiles it must come back
    // unchanged.
    const QList<DashTile> lastEight = DashTiles::all().mid(6);
    // An empty list gives the default layout, and a list that is too long keeps its first eight.
    // With music, music, shelf the repeat is dropped, and the six free places are filled with
    // default tiles not yet present, after the given ones.
    const std::vector<Case> cases = {
        {{}, raw(DashTiles::defaultLayout())},
        {lastEight, raw(lastEight)},
        {DashTiles::all().mid(4, 10), raw(DashTiles::all().mid(4, 8))},
        {{DashTile::music, DashTile::music, DashTile::shelf},
            {"music", "shelf", "today", "launcher", "pomodoro", "dayProgress", "tasks", "notes"}},
        // Default layout used up: the rest comes in declaration order.
        {DashTiles::defaultLayout().mid(0, 7) + QList<DashTile> {DashTile::today},
            raw(DashTiles::defaultLayout().mid(0, 7)) + QStringList {"quickToggles"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(raw(DashTiles::normalized(c.in)), c.expected);
    EXPECT_TRUE(DashTiles::fromRawValue(QStringLiteral("systemStats")));
    EXPECT_FALSE(DashTiles::fromRawValue(QStringLiteral("systemstats")));
}

TEST(QuickToggleVocabulary, DefaultVisibleLeavesOutTheTwoExtras)
{
    const auto &visible = QuickToggleNames::defaultVisible();
    EXPECT_EQ(visible.size(), 10);
    EXPECT_FALSE(visible.contains(QuickToggle::screenshotToFile));
    EXPECT_FALSE(visible.contains(QuickToggle::dockAutohide));
    EXPECT_EQ(QuickToggleNames::fromRawValue(QStringLiteral("emptyTrash")), QuickToggle::emptyTrash);
}

TEST(NotchStateDefaults, FreshStateIsClosedOnTheDashboard)
{
    // The size is set on NotchLayout and not on the state, and panelSize below must report it.
    NotchLayout::setExpandedSize({950, 394});
    NotchState state;
    EXPECT_FALSE(state.isExpanded());
    EXPECT_EQ(state.tab(), Tab::dashboard);
    EXPECT_EQ(state.notchSize(), QSizeF(185, 32));
    EXPECT_EQ(state.panelSize(), QSizeF(950, 394));
    state.collapse(); // does nothing before the controller sets it
    bool collapsed = false;
    // collapse hands over to this action, which here only records that it was called.
    state.setCollapseAction([&] { collapsed = true; });
    state.collapse();
    EXPECT_TRUE(collapsed);
}
