#pragma once

#include <QImage>

namespace DemoArtwork {
// The demo track's cover: 600 × 600, a warm diagonal gradient with a white note.
[[nodiscard]] QImage draw();
} // namespace DemoArtwork
