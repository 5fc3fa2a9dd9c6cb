#include "platform/image/libheif_decoder.h"

#include <QColorSpace>
#include <QIODevice>
#include <QLibrary>

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <type_traits>

namespace {

// libheif and its codecs (AV1, HEVC: large libraries) are loaded the first time a HEIF file is
// opened, not at start-up; the header gives the types only.
struct Api
{
    decltype(&heif_check_filetype) checkFiletype = nullptr;
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_set_maximum_image_size_limit) contextSetMaximumImageSizeLimit = nullptr;
    decltype(&heif_context_read_from_reader) contextReadFromReader = nullptr;
    decltype(&heif_context_get_primary_image_handle) contextGetPrimaryImageHandle = nullptr;
    decltype(&heif_image_handle_release) imageHandleRelease = nullptr;
    decltype(&heif_image_handle_get_width) imageHandleGetWidth = nullptr;
    decltype(&heif_image_handle_get_height) imageHandleGetHeight = nullptr;
    decltype(&heif_image_handle_has_alpha_channel) imageHandleHasAlphaChannel = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    decltype(&heif_image_get_plane_readonly) imageGetPlaneReadonly = nullptr;
    decltype(&heif_image_get_width) imageGetWidth = nullptr;
    decltype(&heif_image_get_height) imageGetHeight = nullptr;
    decltype(&heif_image_handle_get_raw_color_profile_size) imageHandleGetRawColorProfileSize = nullptr;
    decltype(&heif_image_handle_get_raw_color_profile) imageHandleGetRawColorProfile = nullptr;
    bool loaded = false;

    Api()
    {
        QLibrary library(QStringLiteral("heif"), 1);
        if (!library.load())
            return;
        bool all = true;
        const auto resolve = [&library, &all](auto &slot, const char *name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library.resolve(name));
            all = all && slot;
        };
        resolve(checkFiletype, "heif_check_filetype");
        resolve(contextAlloc, "heif_context_alloc");
        resolve(contextFree, "heif_context_free");
        resolve(contextSetMaximumImageSizeLimit, "heif_context_set_maximum_image_size_limit");
        resolve(contextReadFromReader, "heif_context_read_from_reader");
        resolve(contextGetPrimaryImageHandle, "heif_context_get_primary_image_handle");
        resolve(imageHandleRelease, "heif_image_handle_release");
        resolve(imageHandleGetWidth, "heif_image_handle_get_width");
        resolve(imageHandleGetHeight, "heif_image_handle_get_height");
        resolve(imageHandleHasAlphaChannel, "heif_image_handle_has_alpha_channel");
        resolve(decodeImage, "heif_decode_image");
        resolve(imageRelease, "heif_image_release");
        resolve(imageGetPlaneReadonly, "heif_image_get_plane_readonly");
        resolve(imageGetWidth, "heif_image_get_width");
        resolve(imageGetHeight, "heif_image_get_height");
        resolve(imageHandleGetRawColorProfileSize, "heif_image_handle_get_raw_color_profile_size");
        resolve(imageHandleGetRawColorProfile, "heif_image_handle_get_raw_color_profile");
        // Kept for the run, as the pointers are.
        loaded = all;
    }
};

// Null when the library cannot be loaded: no file is taken for HEIF then.
const Api *api()
{
    static const Api instance;
    return instance.loaded ? &instance : nullptr;
}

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
    explicit Context(const Api &heif)
        : context(heif.contextAlloc(), heif.contextFree)
        , primary(nullptr, heif.imageHandleRelease)
    { }
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context;
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> primary;
};

std::unique_ptr<Context> open(const Api &heif, QIODevice &device)
{
    if (!device.seek(0))
        return nullptr;
    auto c = std::make_unique<Context>(heif);
    if (!c->context)
        return nullptr;
    heif.contextSetMaximumImageSizeLimit(c->context.get(), int(kMaxSide));
    if (heif.contextReadFromReader(c->context.get(), &reader(), &device, nullptr).code != heif_error_Ok)
        return nullptr;
    heif_image_handle *handle = nullptr;
    if (heif.contextGetPrimaryImageHandle(c->context.get(), &handle).code != heif_error_Ok || !handle)
        return nullptr;
    c->primary.reset(handle);
    return c;
}

} // namespace

bool LibheifDecoder::isHeif(QIODevice &device) const
{
    const QByteArray head = device.peek(64);
    // Every HEIF or AVIF file starts with its file-type box; anything else is told without the
    // library, so other pictures never load it.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const Api *heif = api();
    if (!heif)
        return false;
    const heif_filetype_result kind
        = heif->checkFiletype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

std::optional<QSize> LibheifDecoder::shownSize(QIODevice &device) const
{
    const Api *heif = api();
    const auto c = heif ? open(*heif, device) : nullptr;
    if (!c)
        return std::nullopt;
    const QSize size(heif->imageHandleGetWidth(c->primary.get()), heif->imageHandleGetHeight(c->primary.get()));
    if (size.isEmpty())
        return std::nullopt;
    return size;
}

QImage LibheifDecoder::read(QIODevice &device, qint64 maxBytes) const
{
    const Api *heif = api();
    const auto c = heif ? open(*heif, device) : nullptr;
    if (!c)
        return {};
    heif_image_handle *handle = c->primary.get();
    const qint64 w = heif->imageHandleGetWidth(handle);
    const qint64 h = heif->imageHandleGetHeight(handle);
    if (w <= 0 || h <= 0 || w * h * 4 > maxBytes)
        return {};
    const bool alpha = heif->imageHandleHasAlphaChannel(handle) != 0;
    // Decoding applies the stored rotation and mirroring, so the picture comes out upright. The
    // EXIF orientation a phone may also write is not applied again: the HEIF boxes rule.
    heif_image *raw = nullptr;
    if (heif->decodeImage(handle, &raw, heif_colorspace_RGB,
                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code
        != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> decoded(raw, heif->imageRelease);
    int stride = 0;
    const uint8_t *plane = heif->imageGetPlaneReadonly(raw, heif_channel_interleaved, &stride);
    const int width = heif->imageGetWidth(raw, heif_channel_interleaved);
    const int height = heif->imageGetHeight(raw, heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0)
        return {};
    QImage image(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const size_t rowBytes = size_t(width) * (alpha ? 4 : 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), plane + qsizetype(y) * stride, rowBytes);

    if (const size_t iccSize = heif->imageHandleGetRawColorProfileSize(handle); iccSize > 0 && iccSize < (1U << 24)) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        if (heif->imageHandleGetRawColorProfile(handle, icc.data()).code == heif_error_Ok) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid())
                image.setColorSpace(space);
        }
    }
    return image;
}
