#pragma once

#include <QImage>
#include <QSize>

#include <optional>

class QIODevice;

// HEIF pictures (HEIC from phones, AVIF) through libheif: Qt has no reader for them here. The
// device is read in place (seek and read), never as a path, so a file opened the safe way stays
// the only thing touched.
namespace HeifImage {

// Whether the file starts like a HEIF or AVIF file, by its content; the position is kept.
[[nodiscard]] bool isHeif(QIODevice &device);
// The primary picture's size as shown (rotations applied), when its header reads.
[[nodiscard]] std::optional<QSize> shownSize(QIODevice &device);
// The primary picture decoded and turned upright (its rotation and mirroring applied), with its
// ICC colour space when it has one; null when it cannot be decoded or would need more than
// maxBytes of pixels.
[[nodiscard]] QImage read(QIODevice &device, qint64 maxBytes);

} // namespace HeifImage
