// The X event watcher on a real X server: a click anywhere on the screen reaches it while the
// panel is open, also while another program holds the pointer.
#include "platform/x11/x11_event_watcher.h"
#include "platform/x11/x11_support.h"
#include "support/wait_until.h"
#include "support/x11_other_client.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWaitMs = 20'000;

bool click()
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

TEST(X11EventWatcherX11, SeesClicksAnywhereAlsoWhileAnotherClientHoldsThePointer)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    X11EventWatcher watcher;
    ASSERT_TRUE(watcher.isConnected());
    QSignalSpy pressed(&watcher, &X11EventWatcher::buttonPressed);
    watcher.setWatchButtons(true);

    // Nothing orders the selection before the first click: click until one counts.
    for (int i = 0; i < 10 && pressed.isEmpty(); ++i) {
        ASSERT_TRUE(click());
        pressed.wait(2000);
    }
    ASSERT_FALSE(pressed.isEmpty()) << "a click with nobody holding the pointer";

    // An open menu or a drag in another program holds the pointer; a click outside the panel
    // must close it all the same.
    testenv::OtherX11Client other;
    ASSERT_TRUE(testenv::waitUntil([&] { return other.grabPointer(); }, kWaitMs));
    const qsizetype before = pressed.size();
    ASSERT_TRUE(click());
    EXPECT_TRUE(testenv::waitUntil([&] { return pressed.size() > before; }, kWaitMs))
        << "a click while another client holds the pointer";
    other.ungrabPointer();
}

bool movePointer(int x, int y)
{
    return QProcess::execute(
               QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y)})
        == 0;
}

// The catcher of the notch's margins tells where the pointer comes, moves and leaves; moved away
// from under a pointer that stays put, it tells nothing: that pointer did not move.
TEST(X11EventWatcherX11, TheCatcherTellsThePointersMovesAndNotItsOwn)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    X11EventWatcher watcher;
    ASSERT_TRUE(watcher.isConnected());
    QSignalSpy seen(&watcher, &X11EventWatcher::catcherPointer);
    const auto told = [&](QPoint at, bool entered) {
        return std::any_of(seen.begin(), seen.end(), [&](const QList<QVariant> &args) {
            return args.at(0).toPoint() == at && args.at(1).toBool() == entered && !args.at(2).toBool();
        });
    };

    const QPoint resting(150, 150);
    watcher.setPointerCatcher({QRect(100, 100, 200, 100)}, 0);
    // Mapped in its own time: move in until it says so.
    for (int i = 0; i < 20 && !told(resting, true); ++i) {
        ASSERT_TRUE(movePointer(50, 50));
        ASSERT_TRUE(movePointer(resting.x(), resting.y()));
        testenv::waitUntil([&] { return told(resting, true); }, 500);
    }
    ASSERT_TRUE(told(resting, true)) << "the pointer entered the catcher";

    // The catcher goes from under the still pointer, then the pointer enters it where it went.
    seen.clear();
    watcher.setPointerCatcher({QRect(400, 100, 100, 100)}, 0);
    ASSERT_TRUE(movePointer(450, 150));
    ASSERT_TRUE(testenv::waitUntil([&] { return told(QPoint(450, 150), true); }, kWaitMs));
    EXPECT_FALSE(told(resting, false)) << "the catcher moving away was told as the pointer moving";

    // A pointer that leaves it is told where it went.
    ASSERT_TRUE(movePointer(600, 150));
    EXPECT_TRUE(testenv::waitUntil([&] { return told(QPoint(600, 150), false); }, kWaitMs));
    watcher.setPointerCatcher({}, 0);
}

// An embedding tray as a desktop panel runs one: a window of its own that owns the tray's
// selection and says on itself which colours its icons should take.
class FakeEmbeddingTray
{
public:
    FakeEmbeddingTray()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        m_colors = atom("_NET_SYSTEM_TRAY_COLORS");
    }
    ~FakeEmbeddingTray() { xcb_disconnect(m_c); }
    FakeEmbeddingTray(const FakeEmbeddingTray &) = delete;
    FakeEmbeddingTray &operator=(const FakeEmbeddingTray &) = delete;

    // Normal, error, warning and success colours, 16 bits a channel.
    void setColors(const std::vector<uint32_t> &values)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_colors, XCB_ATOM_CARDINAL, 32,
            static_cast<uint32_t>(values.size()), values.data());
        sync();
    }
    void own() { setOwner(m_window); }
    void letGo() { setOwner(XCB_NONE); }

private:
    xcb_atom_t atom(const char *name)
    {
        auto *r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    }
    void setOwner(xcb_window_t owner)
    {
        xcb_set_selection_owner(m_c, owner, atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
        sync();
    }
    void sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_colors = XCB_NONE;
};

TEST(X11EventWatcherX11, FollowsTheEmbeddingTrayAndTheColoursItAsksIconsToTake)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    X11EventWatcher watcher;
    ASSERT_TRUE(watcher.isConnected());
    QSignalSpy changed(&watcher, &X11EventWatcher::trayChanged);
    EXPECT_FALSE(X11::embeddingTrayRunning());
    EXPECT_EQ(X11::trayIconColor(), std::nullopt);

    FakeEmbeddingTray tray;
    // Dark grey for normal icons; red, orange and green for the others.
    tray.setColors({0x2e2e, 0x3434, 0x3636, 0xcccc, 0, 0, 0xf5f5, 0x7979, 0, 0x4e4e, 0x9a9a, 0x0606});
    tray.own();
    ASSERT_TRUE(testenv::waitUntil([&] { return !changed.isEmpty(); }, kWaitMs)) << "a tray came";
    EXPECT_TRUE(X11::embeddingTrayRunning());
    EXPECT_EQ(X11::trayIconColor(), QColor(0x2e, 0x34, 0x36));

    // A new theme: the tray says so on its window.
    changed.clear();
    tray.setColors({0xeeee, 0xeeee, 0xecec, 0xcccc, 0, 0, 0xf5f5, 0x7979, 0, 0x4e4e, 0x9a9a, 0x0606});
    ASSERT_TRUE(testenv::waitUntil([&] { return !changed.isEmpty(); }, kWaitMs)) << "the colours changed";
    EXPECT_EQ(X11::trayIconColor(), QColor(0xee, 0xee, 0xec));

    changed.clear();
    tray.letGo();
    ASSERT_TRUE(testenv::waitUntil([&] { return !changed.isEmpty(); }, kWaitMs)) << "the tray went";
    EXPECT_EQ(X11::trayIconColor(), std::nullopt);
}

// A plain window of another client, as another application's: window managers keep a
// full-screen window over the other windows of its own application.
class ForeignWindow
{
public:
    explicit ForeignWindow(const QRect &frame)
        : m_c(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t white = screen->white_pixel;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(frame.x()), int16_t(frame.y()),
            uint16_t(frame.width()), uint16_t(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            XCB_CW_BACK_PIXEL, &white);
        static const char name[] = "other";
        xcb_change_property(
            m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof(name) - 1, name);
        xcb_map_window(m_c, m_window);
        xcb_flush(m_c);
    }
    ~ForeignWindow() { xcb_disconnect(m_c); }
    ForeignWindow(const ForeignWindow &) = delete;
    ForeignWindow &operator=(const ForeignWindow &) = delete;

    [[nodiscard]] WId id() const { return m_window; }
    void move(QPoint to)
    {
        const uint32_t at[] = {uint32_t(to.x()), uint32_t(to.y())};
        xcb_configure_window(m_c, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_window = XCB_NONE;
};

QString hexId(WId w)
{
    return QStringLiteral("0x%1").arg(w, 8, 16, QLatin1Char('0'));
}

// The screen taken as two monitors side by side, a narrow one on the left: a full-screen window
// is centred on the right one.
TEST(X11EventWatcherX11, FullScreenIsTheStateOfTheWindowAMonitorShowsNotOfTheFocusedOne)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    X11EventWatcher watcher;
    ASSERT_TRUE(watcher.isConnected());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect left(screen.topLeft(), QSize(screen.width() / 2 - 40, screen.height()));
    const QRect right(left.topRight() + QPoint(1, 0), QSize(screen.width() - left.width(), screen.height()));

    QWidget full;
    full.setWindowTitle(QStringLiteral("full screen"));
    // Shown without asking to be active: the toolkit asks once the window is mapped, which may
    // reach the window manager after the other window below was activated, and lift this one
    // over it again.
    full.setAttribute(Qt::WA_ShowWithoutActivating);
    full.setWindowState(Qt::WindowFullScreen);
    full.show();
    ASSERT_TRUE(testenv::waitUntil([&] { return watcher.monitorShowsFullScreen(right); }, kWaitMs));
    EXPECT_FALSE(watcher.monitorShowsFullScreen(left));

    // The keyboard goes to a window on the left monitor: the right one still shows full screen.
    ForeignWindow other(QRect(left.topLeft() + QPoint(100, 100), QSize(300, 200)));
    ASSERT_TRUE(testenv::waitUntil([&] { return X11::clientStacking().contains(other.id()); }, kWaitMs));
    QProcess::execute(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), hexId(other.id())});
    ASSERT_TRUE(testenv::waitUntil([&] { return X11::activeWindow() == other.id(); }, kWaitMs));
    ASSERT_TRUE(testenv::waitUntil([&] { return !watcher.monitorShowsFullScreen(left); }, kWaitMs));
    EXPECT_TRUE(watcher.monitorShowsFullScreen(right));

    // Moved onto the right monitor, over the full-screen window, and back: told each time.
    QSignalSpy changed(&watcher, &X11EventWatcher::fullScreenChanged);
    other.move(right.topLeft() + QPoint(200, 200));
    ASSERT_TRUE(testenv::waitUntil([&] { return !changed.isEmpty(); }, kWaitMs)) << "moved over it";
    EXPECT_FALSE(watcher.monitorShowsFullScreen(right));
    changed.clear();
    other.move(left.topLeft() + QPoint(100, 100));
    ASSERT_TRUE(testenv::waitUntil([&] { return !changed.isEmpty(); }, kWaitMs)) << "moved away";
    EXPECT_TRUE(watcher.monitorShowsFullScreen(right));

    // Minimised over it, the window covers nothing.
    other.move(right.topLeft() + QPoint(200, 200));
    ASSERT_TRUE(testenv::waitUntil([&] { return !watcher.monitorShowsFullScreen(right); }, kWaitMs));
    changed.clear();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(other.id())});
    ASSERT_TRUE(testenv::waitUntil([&] { return !changed.isEmpty(); }, kWaitMs)) << "minimised";
    EXPECT_TRUE(watcher.monitorShowsFullScreen(right));

    // Out of full screen.
    changed.clear();
    full.showNormal();
    ASSERT_TRUE(testenv::waitUntil([&] { return !changed.isEmpty(); }, kWaitMs)) << "left full screen";
    EXPECT_FALSE(watcher.monitorShowsFullScreen(right));
}

TEST(TrayIconColor, TheNormalColourOfTheProperty)
{
    struct Case
    {
        QList<uint32_t> values;
        std::optional<QColor> expected;
    };
    const Case cases[] = {
        {{0xffff, 0, 0}, QColor(255, 0, 0)}, {{0x8080, 0x8080, 0x8080, 0xffff, 0, 0}, QColor(128, 128, 128)},
        {{0x2e2e, 0x3434}, std::nullopt}, // too few
        {{}, std::nullopt}, {{0x10000, 0, 0}, std::nullopt}, // not a 16-bit channel
    };
    for (const Case &c : cases)
        EXPECT_EQ(X11::trayIconColor(c.values), c.expected) << c.values.size();
}

} // namespace
