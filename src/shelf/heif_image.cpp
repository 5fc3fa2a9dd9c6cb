#include "shelf/heif_image.h"

#include <QColorSpace>
#include <QIODevice>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace HeifImage {
namespace {

// Beyond this a side is no photo (and libheif's own default allows far more).
constexpr uint32_t kMaxSide = 1U << 15;

int64_t position(void *user)
{
    return static_cast<QIODevice *>(user)->pos();
}

int readBytes(void *data, size_t size, void *user)
{
    auto *device = static_cast<QIODevice *>(user);
    char *out = static_cast<char *>(data);
    size_t done = 0;
    while (done < size) {
        const qint64 n = device->read(out + done, qint64(size - done));
        if (n <= 0)
            return 1;
        done += size_t(n);
    }
    return 0;
}

int seekTo(int64_t at, void *user)
{
    return static_cast<QIODevice *>(user)->seek(at) ? 0 : 1;
}

heif_reader_grow_status waitForSize(int64_t size, void *user)
{
    return size <= static_cast<QIODevice *>(user)->size() ? heif_reader_grow_status_size_reached
                                                          : heif_reader_grow_status_size_beyond_eof;
}

heif_reader &reader()
{
    static heif_reader r = [] {
        heif_reader value {};
        value.reader_api_version = 1;
        value.get_position = &position;
        value.read = &readBytes;
        value.seek = &seekTo;
        value.wait_for_file_size = &waitForSize;
        return value;
    }();
    return r;
}

struct Context
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context {heif_context_alloc(), &heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> primary {
        nullptr, &heif_image_handle_release};
};

std::unique_ptr<Context> open(QIODevice &device)
{
    if (!device.seek(0))
        return nullptr;
    auto c = std::make_unique<Context>();
    if (!c->context)
        return nullptr;
    heif_context_set_maximum_image_size_limit(c->context.get(), int(kMaxSide));
    if (heif_context_read_from_reader(c->context.get(), &reader(), &device, nullptr).code != heif_error_Ok)
        return nullptr;
    heif_image_handle *handle = nullptr;
    if (heif_context_get_primary_image_handle(c->context.get(), &handle).code != heif_error_Ok || !handle)
        return nullptr;
    c->primary.reset(handle);
    return c;
}

} // namespace

bool isHeif(QIODevice &device)
{
    const QByteArray head = device.peek(64);
    if (head.size() < 12)
        return false;
    const heif_filetype_result kind
        = heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

std::optional<QSize> shownSize(QIODevice &device)
{
    const auto c = open(device);
    if (!c)
        return std::nullopt;
    const QSize size(heif_image_handle_get_width(c->primary.get()), heif_image_handle_get_height(c->primary.get()));
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

QImage read(QIODevice &device, qint64 maxBytes)
{
    const auto c = open(device);
    if (!c)
        return {};
    heif_image_handle *handle = c->primary.get();
    const qint64 w = heif_image_handle_get_width(handle);
    const qint64 h = heif_image_handle_get_height(handle);
    if (w <= 0 || h <= 0 || w * h * 4 > maxBytes)
        return {};
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    // Decoding applies the stored rotation and mirroring, so the picture comes out upright. The
    // EXIF orientation a phone may also write is not applied again: the HEIF boxes rule.
    heif_image *raw = nullptr;
    if (heif_decode_image(handle, &raw, heif_colorspace_RGB,
            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code
        != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> decoded(raw, &heif_image_release);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(raw, heif_channel_interleaved);
    const int height = heif_image_get_height(raw, heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0)
        return {};
    QImage image(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const size_t rowBytes = size_t(width) * (alpha ? 4 : 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), plane + qsizetype(y) * stride, rowBytes);

    if (const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
        iccSize > 0 && iccSize < (1U << 24)) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid())
                image.setColorSpace(space);
        }
    }
    return image;
}

} // namespace HeifImage
