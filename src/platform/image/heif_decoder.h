#pragma once

#include <QImage>
#include <QSize>

#include <optional>

class QIODevice;

// HEIF pictures (HEIC from phones, AVIF): Qt has no reader for them here. The device is read in
// place (seek and read), never as a path, so a file opened the safe way stays the only thing
// touched. Safe to call from any thread.
class HeifDecoder
{
public:
    virtual ~HeifDecoder() = default;

    // Whether the file starts like a HEIF or AVIF file this decoder reads, by its content; the
    // position is kept.
    [[nodiscard]] virtual bool isHeif(QIODevice &device) const = 0;
    // The primary picture's size as shown (rotations applied), when its header reads.
    [[nodiscard]] virtual std::optional<QSize> shownSize(QIODevice &device) const = 0;
    // The primary picture decoded and turned upright (its rotation and mirroring applied), with
    // its ICC colour space when it has one; null when it cannot be decoded or would need more
    // than maxBytes of pixels.
    [[nodiscard]] virtual QImage read(QIODevice &device, qint64 maxBytes) const = 0;
};
