// The UPower reader and the battery monitor against python-dbusmock's upower template on a
// private bus standing in for the system bus, the flood of a peer with thousands of devices
// included. Run by upower_run.sh under dbus-run-session.
#include "core/live_activity.h"
#include "platform/clock/manual_clock.h"
#include "platform/power/system_power_source.h"
#include "platform/power/upower_power_source.h"
#include "support/child_process.h"
#include "support/wait_until.h"
#include "tools/battery_monitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

using testenv::waitUntil;

// Waits until the source has taken in `count` more change signals than `before`, then lets one
// gathering window pass on the manual clock.
void settleAfter(const UPowerPowerSource &source, ManualClock &clock, int before, int count)
{
    ASSERT_TRUE(waitUntil([&] { return source.signalsTaken() >= before + count; }));
    EXPECT_EQ(source.signalsTaken(), before + count);
    clock.advance(UPowerPowerSource::kSettleMs);
}

// The template's display device stands for the machine's batteries, as the daemon keeps it.
class MockUPower
{
public:
    MockUPower()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice()); // the mock logs every call
        m_process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), QStringLiteral("upower"),
                QStringLiteral("-p"), QStringLiteral(R"({"OnBattery": true})")});
        auto *bus = QDBusConnection::systemBus().interface();
        m_ok = bus && waitUntil([bus] { return bus->isServiceRegistered(kService).value(); }, 15000);
    }
    ~MockUPower()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
        auto *bus = QDBusConnection::systemBus().interface();
        waitUntil([bus] { return !bus->isServiceRegistered(kService).value(); });
    }
    [[nodiscard]] bool ok() const { return m_ok; }

    void mock(const QString &method, const QVariantList &args)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kMock, method);
        m.setArguments(args);
        const QDBusMessage reply = QDBusConnection::systemBus().call(m);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }
    static QDBusMessage setDisplayCall(const QVariantMap &properties)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kMock, QStringLiteral("SetDeviceProperties"));
        m << QVariant::fromValue(QDBusObjectPath(UPowerPowerSource::kDisplayDevice)) << properties;
        return m;
    }
    // Each property is a signal of its own, as the daemon sends them.
    void setDisplay(const QVariantMap &properties)
    {
        const QDBusMessage reply = QDBusConnection::systemBus().call(setDisplayCall(properties));
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }
    // The daemon's OnBattery and the battery's State, sent back to back as the daemon does
    // when the charger comes or goes.
    void setPlug(bool onBattery, uint state)
    {
        QDBusMessage daemon = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        daemon << kService << QStringLiteral("OnBattery") << QVariant::fromValue(QDBusVariant(onBattery));
        QDBusPendingCall first = QDBusConnection::systemBus().asyncCall(daemon);
        QDBusPendingCall second
            = QDBusConnection::systemBus().asyncCall(setDisplayCall({{QStringLiteral("State"), state}}));
        first.waitForFinished();
        second.waitForFinished();
        ASSERT_FALSE(first.isError()) << first.error().message().toStdString();
        ASSERT_FALSE(second.isError()) << second.error().message().toStdString();
    }

private:
    testenv::ChildProcess m_process;
    bool m_ok = false;
};

std::optional<Activity::Battery> flashed(const LiveActivityCenter &center)
{
    const auto shown = center.entry(LiveActivityCenter::Source::flash);
    if (!shown)
        return std::nullopt;
    return std::get<Activity::Battery>(*shown);
}

const QVariantMap kDischarging50 {{QStringLiteral("Type"), 2u}, {QStringLiteral("State"), 2u},
    {QStringLiteral("Percentage"), 50.0}, {QStringLiteral("TimeToEmpty"), qint64(3600)},
    {QStringLiteral("IsPresent"), true}};

} // namespace

TEST(UPowerBattery, AddChangeUnplugRemoveOneChangePerBurst)
{
    MockUPower upower;
    ASSERT_TRUE(upower.ok());

    ManualClock clock;
    UPowerPowerSource source(QDBusConnection::systemBus(), clock);
    LiveActivityCenter center(clock);
    BatteryMonitor monitor(source, center);
    int changes = 0;
    QObject::connect(&source, &PowerSource::changed, [&] { ++changes; });
    monitor.start();
    ASSERT_TRUE(waitUntil([&] { return source.reads() >= 1; }));
    EXPECT_EQ(changes, 0) << "no battery yet: nothing to announce";
    EXPECT_FALSE(monitor.hasBattery());
    // A window that passes with nothing new announces nothing.
    const auto quietWindow = [&] {
        clock.advance(UPowerPowerSource::kSettleMs);
        QCoreApplication::processEvents();
    };

    // A battery appears (five signals): its first read is the initial one and never flashes.
    int taken = source.signalsTaken();
    upower.setDisplay(kDischarging50);
    settleAfter(source, clock, taken, 5);
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    quietWindow();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(monitor.hasBattery());
    EXPECT_EQ(monitor.percent(), 50);
    EXPECT_FALSE(monitor.isPluggedIn());
    EXPECT_EQ(monitor.minutesRemaining(), 60);
    EXPECT_FALSE(flashed(center));

    // Two properties change (one signal each): one read, one low-battery flash.
    taken = source.signalsTaken();
    upower.setDisplay({{QStringLiteral("Percentage"), 19.4}, {QStringLiteral("TimeToEmpty"), qint64(1200)}});
    settleAfter(source, clock, taken, 2);
    ASSERT_TRUE(waitUntil([&] { return changes == 2; }));
    quietWindow();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(monitor.percent(), 19);
    EXPECT_EQ(monitor.minutesRemaining(), 20);
    EXPECT_EQ(flashed(center), (Activity::Battery {19, false}));
    clock.advance(10000);

    // Plugging in: the daemon's OnBattery, then the battery's State, on two objects; the
    // in-between "plugged in, not charging" state is never published.
    const int reads = source.reads();
    taken = source.signalsTaken();
    upower.setPlug(false, 1);
    settleAfter(source, clock, taken, 2);
    ASSERT_TRUE(waitUntil([&] { return changes == 3; }));
    quietWindow();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(source.reads(), reads + 1);
    EXPECT_TRUE(monitor.isPluggedIn());
    EXPECT_TRUE(monitor.isCharging());
    EXPECT_EQ(flashed(center), (Activity::Battery {19, true}));
    clock.advance(10000);

    // The battery goes: no battery, no flash.
    taken = source.signalsTaken();
    upower.setDisplay({{QStringLiteral("Type"), 0u}, {QStringLiteral("IsPresent"), false}});
    settleAfter(source, clock, taken, 2);
    ASSERT_TRUE(waitUntil([&] { return changes == 4; }));
    EXPECT_FALSE(source.battery());
    EXPECT_FALSE(monitor.hasBattery());
    EXPECT_FALSE(flashed(center));
    // Signals carry their values: after the first read no call was needed.
    EXPECT_EQ(source.calls(), 2);
}

// Thousands of other devices and their signals cost no call and no read, and a steady stream of
// changes to the battery is read while it lasts, not once it stops.
TEST(UPowerBattery, AFloodOfSignalsIsReadAtABoundedPace)
{
    MockUPower upower;
    ASSERT_TRUE(upower.ok());
    upower.setDisplay(kDischarging50);
    ManualClock clock;
    UPowerPowerSource source(QDBusConnection::systemBus(), clock);
    int changes = 0;
    QObject::connect(&source, &PowerSource::changed, [&] { ++changes; });
    source.start();
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    const int calls = source.calls();
    const int reads = source.reads();
    const int taken = source.signalsTaken();

    // 2,000 devices appear and each changes twice, all inside the mock: 8,000 signals.
    QDBusMessage add = QDBusMessage::createMethodCall(kService, kPath, kMock, QStringLiteral("AddMethod"));
    add << kMock << QStringLiteral("Flood") << QStringLiteral("i") << QString()
        << QStringLiteral("for i in range(args[0]):\n"
                          "    self.AddDischargingBattery('flood%d' % i, 'Flood', 40.0, 1000)\n"
                          "for n in range(2):\n"
                          "    for i in range(args[0]):\n"
                          "        objects['/org/freedesktop/UPower/devices/flood%d' % i].Set(\n"
                          "            'org.freedesktop.UPower.Device', 'Percentage', dbus.Double(41.0 + n))\n");
    ASSERT_EQ(QDBusConnection::systemBus().call(add).type(), QDBusMessage::ReplyMessage);
    QDBusMessage flood = QDBusMessage::createMethodCall(kService, kPath, kMock, QStringLiteral("Flood"));
    flood << 2000;
    const QDBusMessage flooded = QDBusConnection::systemBus().call(flood, QDBus::Block, 120000);
    ASSERT_EQ(flooded.type(), QDBusMessage::ReplyMessage) << flooded.errorMessage().toStdString();

    // Then the battery changes every 20 ms for 1.5 s. Its first signal comes after the whole
    // flood, so once it is in, any of the flood's that reached the source would be in too.
    // A settle that restarted at every signal would read nothing until the stream ends.
    double percent = 50;
    int duringStream = 0;
    for (int step = 0; step < 1500 / 20; ++step) {
        percent -= 0.1;
        QDBusConnection::systemBus().asyncCall(MockUPower::setDisplayCall({{QStringLiteral("Percentage"), percent}}));
        ASSERT_TRUE(waitUntil([&] { return source.signalsTaken() == taken + step + 1; }));
        if (step == 0) {
            EXPECT_EQ(source.calls(), calls);
            EXPECT_EQ(source.reads(), reads);
            EXPECT_EQ(changes, 1);
        }
        clock.advance(20);
        duringStream = changes - 1;
    }
    EXPECT_EQ(source.signalsTaken(), taken + 1500 / 20) << "only the battery's signals reach the source";
    EXPECT_EQ(duringStream, 1500 / UPowerPowerSource::kSettleMs) << "one reading per window";
    ASSERT_TRUE(source.battery());
    EXPECT_EQ(source.battery()->current, percent);
    EXPECT_EQ(source.calls(), calls) << "the signals carry the values";
}

// A signal of another shape from UPower is not taken apart: the object is read again instead.
TEST(UPowerBattery, ASignalOfAnotherShapeLeadsToARead)
{
    MockUPower upower;
    ASSERT_TRUE(upower.ok());
    upower.setDisplay(kDischarging50);
    ManualClock clock;
    UPowerPowerSource source(QDBusConnection::systemBus(), clock);
    int changes = 0;
    QObject::connect(&source, &PowerSource::changed, [&] { ++changes; });
    source.start();
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    const int calls = source.calls();
    const int taken = source.signalsTaken();

    // The mock changes the value without a signal, then sends a malformed one.
    QDBusMessage add = QDBusMessage::createMethodCall(kService, kPath, kMock, QStringLiteral("AddMethod"));
    add << kMock << QStringLiteral("Odd") << QString() << QString()
        << QStringLiteral("d = objects['/org/freedesktop/UPower/devices/DisplayDevice']\n"
                          "d.props['org.freedesktop.UPower.Device']['Percentage'] = dbus.Double(33.0)\n"
                          "d.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sii',\n"
                          "             ['org.freedesktop.UPower.Device', 1, 2])\n");
    ASSERT_EQ(QDBusConnection::systemBus().call(add).type(), QDBusMessage::ReplyMessage);
    upower.mock(QStringLiteral("Odd"), {});
    settleAfter(source, clock, taken, 1);
    ASSERT_TRUE(waitUntil([&] { return changes == 2; }));
    EXPECT_EQ(source.battery()->current, 33.0);
    EXPECT_EQ(source.calls(), calls + 1);
}

TEST(UPowerBattery, TheSystemSourceAsksWithoutWaitingAndTurnsToUPowerWhenItIsThere)
{
    for (const bool there : {false, true}) {
        std::optional<MockUPower> upower;
        if (there) {
            upower.emplace();
            ASSERT_TRUE(upower->ok());
            upower->setDisplay(kDischarging50);
        }
        ManualClock clock;
        SystemPowerSource source(clock, QDBusConnection::systemBus());
        const QString named = QStringLiteral("UPower");
        source.start();
        EXPECT_NE(source.description(), named) << "the answer comes later, never in start()";
        if (there) {
            ASSERT_TRUE(waitUntil([&] { return source.battery() && source.battery()->current == 50.0; }));
            EXPECT_EQ(source.description(), named);
        } else {
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_NE(source.description(), named);
        }
    }
}
