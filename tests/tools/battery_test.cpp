// The battery monitor's flash rules over sequences of readings, and the kernel power-supply
// folder reader over fixture trees.
#include "core/live_activity.h"
#include "platform/clock/manual_clock.h"
#include "platform/power/fake_power_source.h"
#include "platform/power/sysfs_power_source.h"
#include "support/test_env.h"
#include "tools/battery_monitor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What a step expects to see. The length is one of two classes, 4 or 6 seconds, as told apart by
// BatteryRig::deliver().
struct Flash
{
    int percent = 0;
    bool charging = false;
    int seconds = 0;
    friend bool operator==(const Flash &, const Flash &) = default;
};

std::ostream &operator<<(std::ostream &os, const std::optional<Flash> &f)
{
    if (!f)
        return os << "no flash";
    return os << f->percent << "% charging=" << f->charging << " for " << f->seconds << " s";
}

// With a maximum of 100 the charge is already the percentage; both flags are off, which means
// running on battery.
BatteryReading on(double percent)
{
    return BatteryReading {percent, 100, false, false};
}

// Passing false for charging gives a connected charger with a battery that isn't filling.
BatteryReading plugged(double percent, bool charging = true)
{
    return BatteryReading {percent, 100, charging, true};
}

// An empty reading means no battery; an empty flash means that nothing may show after it.
struct Step
{
    std::optional<BatteryReading> reading;
    std::optional<Flash> flash;
};

class BatteryRig
{
public:
    explicit BatteryRig(std::optional<BatteryReading> atCreation)
        : center(clock)
    {
        // Set before the monitor exists, so this is its initial reading and not a change that
        // could flash.
        power.preset(atCreation);
        monitor = std::make_unique<BatteryMonitor>(power, center);
        monitor->start();
    }
    // Delivers a reading and reports the flash that shows afterwards, with its length.
    std::optional<Flash> deliver(const std::optional<BatteryReading> &reading)
    {
        clock.advance(10000); // any earlier flash has ended
        power.set(reading);
        const auto shown = center.entry(LiveActivityCenter::Source::flash);
        if (!shown)
            return std::nullopt;
        const auto battery = std::get<Activity::Battery>(*shown);
        // 4.5 seconds lies between the two lengths: a 4 second flash has ended, a 6 second one
        // still shows. What is left of it runs out in the 10 seconds at the start of the next
        // delivery.
        clock.advance(4500);
        const bool longer = center.entry(LiveActivityCenter::Source::flash).has_value();
        return Flash {battery.percent, battery.charging, longer ? 6 : 4};
    }

    // Order matters: the center is built from the clock, and the monitor comes last so that it is
    // destroyed before the source and center it was built with.
    ManualClock clock;
    LiveActivityCenter center;
    FakePowerSource power;
    std::unique_ptr<BatteryMonitor> monitor;
};

} // namespace

TEST(BatteryFlashes, SequencesOfReadings)
{
    // Low warnings last 6 seconds and plug changes 4. The rounded charge decides: 19.5 becomes 20
    // and stays silent, 19.4 becomes 19 and warns; the second threshold behaves alike at 9.5 and
    // 9.49. Each warns once until a charger is connected, so 19 warns, 18 doesn't, 9 warns again.
    // Falling from 50 straight to 5 spends both with one flash.
    const struct
    {
        const char *name;
        std::optional<BatteryReading> atCreation;
        // Steps build on each other, so their order is part of the case. When a battery reappears
        // plugged in at 4, that reading is initial and doesn't re-arm the spent warnings;
        // unplugging then gives the plain 4 second flash. Unplugging at 15 with unspent warnings
        // gives the 6 second one.
        std::vector<Step> steps;
    } sequences[] = {
        {"plug in and out at 50", on(50),
            {{plugged(50), Flash {50, true, 4}}, {plugged(50, false), std::nullopt}, {on(50), Flash {50, false, 4}}}},
        {"thresholds once each, re-armed by the charger", on(50),
            {{on(19), Flash {19, false, 6}}, {on(18), std::nullopt}, {on(15), std::nullopt},
                {on(9), Flash {9, false, 6}}, {on(8), std::nullopt}, {plugged(8), Flash {8, true, 4}},
                {on(30), Flash {30, false, 4}}, {on(19), Flash {19, false, 6}}}},
        {"a first low read at 5 counts for both", on(50),
            {{on(5), Flash {5, false, 6}}, {on(15), std::nullopt}, {on(3), std::nullopt}}},
        {"charge climbing back on battery does not re-arm", on(50),
            {{on(19), Flash {19, false, 6}}, {on(25), std::nullopt}, {on(19), std::nullopt}}},
        {"unplugging at 15 shows the low flash instead", plugged(15),
            {{on(15), Flash {15, false, 6}}, {on(14), std::nullopt}}},
        {"unplugging at 9 replaces the plug flash with the low one", on(19),
            {{on(18), Flash {18, false, 6}}, {plugged(18), Flash {18, true, 4}}, {on(9), Flash {9, false, 6}}}},
        {"plugged in, a low charge never warns", plugged(60),
            {{plugged(5), std::nullopt}, {plugged(5, false), std::nullopt}}},
        {"rounding decides the threshold", on(50),
            {{on(19.5), std::nullopt}, {on(19.4), Flash {19, false, 6}}, {on(9.5), std::nullopt},
                {on(9.49), Flash {9, false, 6}}}},
        {"no battery never flashes", std::nullopt, {{std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}}},
        {"the first read after a battery appears is initial", std::nullopt,
            {{on(5), std::nullopt}, {on(4), Flash {4, false, 6}}, {std::nullopt, std::nullopt},
                {plugged(4), std::nullopt}, {on(4), Flash {4, false, 4}}}},
        // A missing present charge keeps the last percentage: a raw maximum (say 10000) must not
        // turn a full battery into a 1 % one and a false low warning.
        {"a missing charge keeps the last percentage", plugged(80),
            {{BatteryReading {std::nullopt, 10000, false, false}, Flash {80, false, 4}},
                {BatteryReading {std::nullopt, 10000, false, false}, std::nullopt}}},
    };
    for (const auto &sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        // A new rig for each sequence, since spent warnings would otherwise carry over into the
        // next.
        BatteryRig rig(sequence.atCreation);
        EXPECT_FALSE(rig.center.entry(LiveActivityCenter::Source::flash)) << "the creation read never flashes";
        for (std::size_t i = 0; i < sequence.steps.size(); ++i)
            EXPECT_EQ(rig.deliver(sequence.steps[i].reading), sequence.steps[i].flash) << "step " << i + 1;
    }
}

TEST(BatteryFlashes, PublishedFields)
{
    // With no battery from the start the monitor reports a full, plugged-in machine, so percent()
    // alone can't tell whether there is a battery.
    BatteryRig none(std::nullopt);
    EXPECT_FALSE(none.monitor->hasBattery());
    EXPECT_EQ(none.monitor->percent(), 100);
    EXPECT_TRUE(none.monitor->isPluggedIn());
    EXPECT_FALSE(none.monitor->isCharging());
    EXPECT_EQ(none.monitor->minutesRemaining(), std::nullopt);
    EXPECT_EQ(none.power.starts(), 1) << "follows changes even without a battery";

    // 4999 of 10000 is 49.99 and rounds to 50. The last two figures of a reading are minutes to
    // empty and to full; the plugged state picks which one is published, and 0 counts as unknown.
    const struct
    {
        BatteryReading reading;
        int percent;
        std::optional<int> minutes;
    } cases[] = {
        {BatteryReading {4999.0, 10000}, 50, std::nullopt},
        {BatteryReading {150.0, 0}, 100, std::nullopt}, // no maximum: the charge itself, clamped
        {BatteryReading {-3.0, 0}, 0, std::nullopt},
        {BatteryReading {50.0, 100, false, false, 1, 99}, 50, 1}, // on battery: to empty
        {BatteryReading {50.0, 100, false, false, 0, 99}, 50, std::nullopt},
        {BatteryReading {50.0, 100, true, true, 99, 45}, 50, 45}, // plugged in: to full
    };
    for (const auto &c : cases) {
        BatteryRig rig(c.reading);
        EXPECT_TRUE(rig.monitor->hasBattery());
        EXPECT_EQ(rig.monitor->percent(), c.percent) << c.reading.current.value_or(-1);
        EXPECT_EQ(rig.monitor->minutesRemaining(), c.minutes);
        EXPECT_EQ(rig.monitor->isPluggedIn(), c.reading.pluggedIn);
        EXPECT_EQ(rig.monitor->isCharging(), c.reading.charging);
    }
    // A battery that goes away keeps the last values but no longer counts.
    BatteryRig gone(on(42));
    // Unlike a rig that never had a battery, which reports 100, this one stays at its last 42.
    gone.power.set(std::nullopt);
    EXPECT_FALSE(gone.monitor->hasBattery());
    EXPECT_EQ(gone.monitor->percent(), 42);
}

namespace {

// Builds a power-supply tree in a fresh folder, one subfolder per supply and one small text file
// per value.
class SupplyTree
{
public:
    SupplyTree()
        : root(testenv::freshDir(QStringLiteral("sys")))
    { }
    // Adding to an existing supply replaces just the files named, so a test can change the
    // capacity and leave type and status alone.
    void add(const QString &name, std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const auto &[key, value] : values)
            testenv::writeFile(dir() + name + QLatin1Char('/') + QLatin1String(key), QByteArray(value) + '\n');
    }
    // The trailing slash is needed because add() appends the supply's name directly.
    [[nodiscard]] QString dir() const { return root + QStringLiteral("/class/power_supply/"); }
    // readFolder() takes the power_supply folder itself, while the SysfsPowerSource constructor
    // takes the root above it.
    [[nodiscard]] std::optional<BatteryReading> read() const { return SysfsPowerSource::readFolder(dir()); }
    QString root;
};

} // namespace

TEST(SysfsBattery, FixtureTrees)
{
    {
        SupplyTree t;
        t.add("AC", {{"type", "Mains"}, {"online", "0"}});
        t.add("BAT0",
            {{"type", "Battery"}, {"present", "1"}, {"capacity", "57"}, {"status", "Discharging"},
                {"time_to_empty_now", "5400"}});
        // Times are read in seconds and kept in minutes: 5400 becomes 90.
        EXPECT_EQ(t.read(), (BatteryReading {57.0, 100, false, false, 90, 0}));
    }
    {
        // A peripheral's battery comes first by name and is passed over; the charger is online
        // while the battery holds its charge.
        SupplyTree t;
        t.add("AAA_mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}, {"status", "Discharging"}});
        t.add("ACAD", {{"type", "Mains"}, {"online", "1"}});
        t.add("BAT1", {{"type", "Battery"}, {"scope", "System"}, {"capacity", "80"}, {"status", "Not charging"}});
        // Plugged in comes from the mains entry here, since the status "Not charging" doesn't
        // imply it.
        EXPECT_EQ(t.read(), (BatteryReading {80.0, 100, false, true}));
    }
    {
        // No capacity file: energy counters with their own maximum; charging without a mains entry.
        SupplyTree t;
        t.add("BAT0",
            {{"type", "Battery"}, {"energy_now", "25000000"}, {"energy_full", "50000000"}, {"status", "Charging"},
                {"time_to_full_now", "1800"}});
        // The raw counters are kept with their own maximum, not turned into a percentage, and 1800
        // seconds become 30 minutes. The status "Charging" alone is enough to count as plugged in.
        EXPECT_EQ(t.read(), (BatteryReading {25000000.0, 50000000, true, true, 0, 30}));
    }
    {
        // A battery slot without a battery, and only a peripheral: no battery.
        SupplyTree t;
        // The slot's capacity of 0 must not be taken for an empty battery: present is 0, so the
        // entry is passed over.
        t.add("BAT0", {{"type", "Battery"}, {"present", "0"}, {"capacity", "0"}});
        t.add("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "40"}});
        t.add("ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "1"}});
        EXPECT_EQ(t.read(), std::nullopt);
    }
    {
        // Unreadable figures: no present charge, and nothing else invented.
        SupplyTree t;
        t.add("BAT0",
            {{"type", "Battery"}, {"capacity", "n/a"}, {"energy_now", "5"}, {"energy_full", "0"},
                {"status", "Discharging"}});
        // "n/a" is no number and an energy maximum of 0 can't be used, so the charge stays empty
        // and the maximum is 100. The battery itself still counts as there.
        EXPECT_EQ(t.read(), (BatteryReading {std::nullopt, 100, false, false}));
    }
    // A folder that doesn't exist reads as no battery.
    EXPECT_EQ(SysfsPowerSource::readFolder(testenv::freshDir() + QStringLiteral("/missing")), std::nullopt);
}

TEST(SysfsBattery, RereadAnnouncesOnlyChanges)
{
    SupplyTree t;
    t.add("BAT0", {{"type", "Battery"}, {"capacity", "57"}, {"status", "Discharging"}});
    SysfsPowerSource source(t.root);
    // The source has already read the tree when its constructor returns, so the first reread below
    // has something to compare with.
    ASSERT_TRUE(source.battery());
    int changes = 0;
    QObject::connect(&source, &PowerSource::changed, [&] { ++changes; });
    source.reread();
    // The files are unchanged, so the reading is equal and no signal goes out.
    EXPECT_EQ(changes, 0);
    t.add("BAT0", {{"capacity", "56"}});
    source.reread();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(source.battery()->current, 56.0);
}
