// Grabs a part of the screen again and again for a while, as PPM files numbered from 000, so an
// end-to-end test can catch a motion that lasts half a second even on a loaded machine, where
// starting a screenshot program per frame takes longer than that.
// Usage: velmora-screen-burst <folder> <x> <y> <width> <height> <seconds>
// Prints "ready" once connected, before the first frame.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <folder> <x> <y> <width> <height> <seconds>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const auto x = static_cast<int16_t>(std::atoi(argv[2]));
    const auto y = static_cast<int16_t>(std::atoi(argv[3]));
    const auto w = static_cast<uint16_t>(std::atoi(argv[4]));
    const auto h = static_cast<uint16_t>(std::atoi(argv[5]));
    const auto duration = std::chrono::duration<double>(std::atof(argv[6]));

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    if (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        std::fprintf(stderr, "only 24-bit little-endian screens\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int n = 0; std::chrono::steady_clock::now() - start < duration && n < 1000; ++n) {
        auto *image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, x, y, w, h, ~0u), nullptr);
        if (!image)
            return 1;
        // 32 bits a pixel, blue first.
        const uint8_t *p = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        if (length < w * h * 4) {
            std::free(image);
            return 1;
        }
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
            rgb[i * 3] = p[i * 4 + 2];
            rgb[i * 3 + 1] = p[i * 4 + 1];
            rgb[i * 3 + 2] = p[i * 4];
        }
        std::free(image);
        char name[16];
        std::snprintf(name, sizeof name, "/%03d.ppm", n);
        FILE *f = std::fopen((folder + name).c_str(), "wb");
        if (!f)
            return 1;
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        std::fwrite(rgb.data(), 1, rgb.size(), f);
        std::fclose(f);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_disconnect(c);
    return 0;
}
