// How long an app's interface thread takes to answer, as a window manager tells a hung window:
// sends _NET_WM_PING to one of its windows every interval, times each answer, and prints the
// longest answers and how many took over 100 ms, after the seconds given or on SIGINT or SIGTERM.
// Each answer over 100 ms (VELMORA_PING_LIST_MS sets another bound) is listed on stderr with the
// time of day its ping was sent. Given a window's name instead of its id, it waits for that
// window to appear (30 s at most), so that the first pings go out as soon as the window exists.
//   velmora-ping-probe <window id | --name window name> <seconds> [interval ms]
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopped = 0;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Waits for the answer to the ping numbered serial until deadline; false when none came.
bool awaitAnswer(xcb_connection_t *c, xcb_atom_t ping, uint32_t serial, Clock::time_point deadline)
{
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const bool answer = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE
                && reinterpret_cast<xcb_client_message_event_t *>(event)->data.data32[0] == ping
                && reinterpret_cast<xcb_client_message_event_t *>(event)->data.data32[1] == serial;
            std::free(event);
            if (answer)
                return true;
        }
        if (xcb_connection_has_error(c) || stopped)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p {xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, int(left));
    }
}

// The first window named name, searched from root down through the window manager's frames.
xcb_window_t findNamed(xcb_connection_t *c, xcb_window_t root, const char *name, int depth = 0)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return XCB_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    std::vector<xcb_get_property_cookie_t> names;
    for (int i = 0; i < count; ++i)
        names.push_back(xcb_get_property(c, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64));
    xcb_window_t found = XCB_NONE;
    for (int i = 0; i < count; ++i) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(c, names[size_t(i)], nullptr);
        if (reply && found == XCB_NONE && xcb_get_property_value_length(reply) == int(std::strlen(name))
            && std::memcmp(xcb_get_property_value(reply), name, std::strlen(name)) == 0)
            found = children[i];
        std::free(reply);
    }
    for (int i = 0; i < count && found == XCB_NONE && depth < 2; ++i)
        found = findNamed(c, children[i], name, depth + 1);
    std::free(tree);
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    const bool byName = argc > 1 && std::strcmp(argv[1], "--name") == 0;
    if (argc < (byName ? 4 : 3)) {
        std::fprintf(stderr, "usage: velmora-ping-probe <window id | --name window name> <seconds> [interval ms]\n");
        return 2;
    }
    char **args = byName ? argv + 1 : argv;
    auto window = xcb_window_t(byName ? 0 : std::strtoul(args[1], nullptr, 0));
    const auto seconds = std::chrono::seconds(std::atoi(args[2]));
    const auto interval = std::chrono::milliseconds(argc > (byName ? 4 : 3) ? std::atoi(args[3]) : 10);
    const char *listBound = std::getenv("VELMORA_PING_LIST_MS");
    const double listOver = listBound && std::atof(listBound) > 0 ? std::atof(listBound) : 100;
    std::signal(SIGINT, [](int) { stopped = 1; });
    std::signal(SIGTERM, [](int) { stopped = 1; });
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    if (byName) {
        const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
        while ((window = findNamed(c, root, args[1])) == XCB_NONE && Clock::now() < giveUp && !stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (window == XCB_NONE) {
            std::fprintf(stderr, "no window named %s\n", args[1]);
            return 1;
        }
    }
    // The answer is sent to the root window for whoever listens to its changes (Qt) or to its
    // children's (other toolkits).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");

    std::vector<double> answers; // ms
    int unanswered = 0;
    const Clock::time_point end = Clock::now() + seconds;
    for (uint32_t serial = 1; Clock::now() < end && !stopped; ++serial) {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = serial;
        event.data.data32[2] = window;
        const Clock::time_point sent = Clock::now();
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(c);
        if (awaitAnswer(c, ping, serial, std::max(end, sent + std::chrono::seconds(5)))) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            answers.push_back(ms);
            // When each long one began, as the app's debug log writes the time of day.
            if (ms > listOver) {
                const auto at = std::chrono::system_clock::now()
                    - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::duration<double, std::milli>(ms));
                const std::time_t whole = std::chrono::system_clock::to_time_t(at);
                std::tm local {};
                localtime_r(&whole, &local);
                const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()) % 1000;
                std::fprintf(stderr, "answer of %.1f ms to the ping sent at %02d:%02d:%02d.%03d\n", ms, local.tm_hour,
                    local.tm_min, local.tm_sec, int(millis.count()));
            }
        } else if (!stopped)
            ++unanswered;
        std::this_thread::sleep_until(sent + interval);
    }
    xcb_disconnect(c);
    if (answers.empty()) {
        std::printf("pings: none answered (%d sent)\n", unanswered);
        return 1;
    }
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    const auto over = std::count_if(answers.cbegin(), answers.cend(), [](double ms) { return ms > 100; });
    std::printf("pings: %zu answered, %d not; median %.1f ms, p99 %.1f ms, longest %.1f ms; %ld over 100 ms\n",
        answers.size(), unanswered, sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], sorted.back(),
        long(over));
    return 0;
}
