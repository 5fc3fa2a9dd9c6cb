#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The five ways an image on the shelf becomes a new file, in offer order.
enum class ImageConversion { png, jpg, halfSize, max1920, compress };

namespace ImageConversions {
[[nodiscard]] const QList<ImageConversion> &all();
[[nodiscard]] QString rawValue(ImageConversion c);
[[nodiscard]] std::optional<ImageConversion> fromRawValue(const QString &raw);
[[nodiscard]] QString chipLabel(ImageConversion c); // "Half size"
[[nodiscard]] QString description(ImageConversion c); // "Resize to half its width and height"
} // namespace ImageConversions

class HeifDecoder;

// Reads images and writes converted copies; never changes the source. Stateless: every call
// opens the file anew. convert() blocks and belongs off the GUI thread. HEIF and AVIF pictures
// are read through `heif`; without one they are no pictures here.
namespace ImageConverter {

enum class Failure { unreadable, unwritable };
[[nodiscard]] QString failureText(Failure f); // shown to the user
[[nodiscard]] QString failureCaseName(Failure f); // "unreadable", for the log

// Whether the file decodes as a picture here (by its content, whatever its name says); vector
// drawings and documents do not count. Reads the file's header.
[[nodiscard]] bool isImage(const HeifDecoder *heif, const QString &path);
// The pixel size from the file's header, when it decodes here (stored size for Qt's formats,
// shown size for HEIF and AVIF; the longest side is the same either way).
[[nodiscard]] std::optional<QSize> pixelSize(const HeifDecoder *heif, const QString &path);
// The conversions worth offering for the file, in order; none when it cannot be decoded.
[[nodiscard]] QList<ImageConversion> options(const HeifDecoder *heif, const QString &path);

// The output's pixel size for a stored size: the longest side becomes exactly `limit`, the
// other max(1, round(side × limit / longest)).
[[nodiscard]] QSize scaledSize(const QSize &stored, int limit);

// The folders a copy may go to, in order: beside the source, Downloads, then the app's
// "Converted" folder (created here each time).
[[nodiscard]] QStringList destinations(const QString &source, const QString &downloads, const QString &convertedDir);

// Writes the converted copy into the first folder that takes it and returns its path. A name
// that exists is never written over: each candidate is created exclusively, and a clash moves
// on to "name 2", "name 3"…
[[nodiscard]] std::variant<QString, Failure> convert(
    const HeifDecoder *heif, const QString &source, ImageConversion conversion, const QStringList &folders);
// The copy's file name before any clash: "photo.jpg", "photo (half size).png"…
[[nodiscard]] QString outputName(const QString &source, ImageConversion conversion);

} // namespace ImageConverter
