#pragma once

#include "platform/linux_backend.h"

#include "platform/image/heif_decoder.h"

// Through libheif, loaded with its codecs (AV1, HEVC: large libraries) the first time a HEIF file
// is opened, not at start-up. Without the library no file is taken for HEIF.
class LibheifDecoder final : public HeifDecoder
{
public:
    [[nodiscard]] bool isHeif(QIODevice &device) const override;
    [[nodiscard]] std::optional<QSize> shownSize(QIODevice &device) const override;
    [[nodiscard]] QImage read(QIODevice &device, qint64 maxBytes) const override;
};
