#include "shelf/image_converter.h"
#include "core/enum_table.h"
#include "platform/files/whole_file.h"
#include "platform/image/heif_decoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>

namespace {

struct ConversionInfo
{
    ImageConversion value;
    const char *raw;
    const char *chipLabel;
    const char *description;
};

constexpr EnumTable kConversions {std::to_array<ConversionInfo>({
    {ImageConversion::png, "png", "PNG", "Convert to PNG"},
    {ImageConversion::jpg, "jpg", "JPG", "Convert to JPG"},
    {ImageConversion::halfSize, "halfSize", "Half size", "Resize to half its width and height"},
    {ImageConversion::max1920, "max1920", "1920 px", "Resize so the longest side is at most 1920 pixels"},
    {ImageConversion::compress, "compress", "Compress", "Save a smaller JPG, good for Slack and email"},
})};
static_assert(kConversions.inDeclarationOrder());

} // namespace

namespace ImageConversions {

const QList<ImageConversion> &all()
{
    static const QList<ImageConversion> list = kConversions.all();
    return list;
}

QString rawValue(ImageConversion c)
{
    return kConversions.rawValue(c);
}

std::optional<ImageConversion> fromRawValue(const QString &raw)
{
    return kConversions.fromRawValue(raw);
}

QString chipLabel(ImageConversion c)
{
    return QString::fromUtf8(kConversions[c].chipLabel);
}

QString description(ImageConversion c)
{
    return QString::fromUtf8(kConversions[c].description);
}

} // namespace ImageConversions

namespace ImageConverter {
namespace {

// Large photos decode whole for the unchanged-size conversions: allow up to 1 GiB of pixels
// (about 268 megapixels at 4 bytes each) rather than Qt's smaller default.
constexpr int kAllocationLimitMb = 1024;
// A larger file is no picture worth converting (and may be a disk image named like one).
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// A reader on the file opened the safe way: a pipe or a device named like a picture would block
// or never end. HEIF and AVIF are told by their content and go to libheif; for the rest the
// name's extension is Qt's first guess at the format, and the content decides when it is wrong.
struct OpenedImage
{
    QFile file;
    QImageReader reader;
    const HeifDecoder *heif = nullptr; // set when the file is one it reads
};
std::unique_ptr<OpenedImage> openImage(const HeifDecoder *heif, const QString &path)
{
    WholeFile::Opened opened = WholeFile::open(path, kMaxFileBytes);
    if (!opened.file.isOpen())
        return nullptr;
    auto image = std::make_unique<OpenedImage>();
    if (!image->file.open(opened.file.fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return nullptr;
    (void)opened.file.release();
    if (heif && heif->isHeif(image->file))
        image->heif = heif;
    if (!image->heif) {
        image->reader.setDevice(&image->file);
        image->reader.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
    }
    return image;
}

// The picture's size when it can be decoded here; vector drawings and documents are no pictures
// to convert.
std::optional<QSize> decodableSize(OpenedImage &image)
{
    if (image.heif)
        return image.heif->shownSize(image.file);
    const QSize size = image.reader.size();
    const QByteArray format = image.reader.format();
    if (!size.isValid() || size.isEmpty() || format.startsWith("svg") || format == "pdf")
        return std::nullopt;
    return size;
}

// The type the name's extension gives, lower-cased; the content plays no part.
QMimeType extensionType(const QString &path)
{
    static const QMimeDatabase db;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return {};
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x.") + suffix);
    return types.isEmpty() ? QMimeType() : types.first();
}

bool isType(const QMimeType &type, const char *name)
{
    return type.isValid() && type.inherits(QString::fromLatin1(name));
}

struct Output
{
    QByteArray format; // "png" or "jpeg"
    QString extension;
    QString suffix;
    int quality = -1;
};

Output outputFor(ImageConversion c, bool sourceIsPng)
{
    switch (c) {
    case ImageConversion::png:
        return {"png", QStringLiteral("png"), QString(), -1};
    case ImageConversion::jpg:
        return {"jpeg", QStringLiteral("jpg"), QString(), 90};
    case ImageConversion::halfSize:
        return sourceIsPng ? Output {"png", QStringLiteral("png"), QStringLiteral(" (half size)"), -1}
                           : Output {"jpeg", QStringLiteral("jpg"), QStringLiteral(" (half size)"), 88};
    case ImageConversion::max1920:
        return sourceIsPng ? Output {"png", QStringLiteral("png"), QStringLiteral(" (1920px)"), -1}
                           : Output {"jpeg", QStringLiteral("jpg"), QStringLiteral(" (1920px)"), 88};
    case ImageConversion::compress:
        return {"jpeg", QStringLiteral("jpg"), QStringLiteral(" (compressed)"), 60};
    }
    return {};
}

QImage flattened(const QImage &image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    if (out.isNull())
        return {};
    out.setColorSpace(image.colorSpace());
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    p.end();
    return out;
}

// The image in the output's format; nothing when it cannot be encoded.
std::optional<QByteArray> encoded(const QImage &image, const Output &output)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, output.format);
    if (output.quality >= 0)
        writer.setQuality(output.quality);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

} // namespace

QString failureText(Failure f)
{
    return f == Failure::unreadable ? QStringLiteral("That file couldn't be read as an image.")
                                    : QStringLiteral("The converted image couldn't be saved.");
}

QString failureCaseName(Failure f)
{
    return f == Failure::unreadable ? QStringLiteral("unreadable") : QStringLiteral("unwritable");
}

bool isImage(const HeifDecoder *heif, const QString &path)
{
    return pixelSize(heif, path).has_value();
}

std::optional<QSize> pixelSize(const HeifDecoder *heif, const QString &path)
{
    const auto image = openImage(heif, path);
    if (!image)
        return std::nullopt;
    return decodableSize(*image);
}

QList<ImageConversion> options(const HeifDecoder *heif, const QString &path)
{
    const QMimeType type = extensionType(path);
    const std::optional<QSize> size = pixelSize(heif, path);
    if (!size)
        return {}; // nothing offered that could only fail
    const qint64 longest = std::max(size->width(), size->height());
    QList<ImageConversion> list;
    if (!isType(type, "image/png"))
        list.append(ImageConversion::png);
    if (!isType(type, "image/jpeg"))
        list.append(ImageConversion::jpg);
    if (longest > 63)
        list.append(ImageConversion::halfSize);
    if (longest > 1920)
        list.append(ImageConversion::max1920);
    list.append(ImageConversion::compress);
    return list;
}

QSize scaledSize(const QSize &stored, int limit)
{
    const int longest = std::max(stored.width(), stored.height());
    if (longest <= 0)
        return stored;
    const auto side = [&](int s) {
        if (s == longest)
            return limit;
        return std::max(1, static_cast<int>(std::lround(static_cast<double>(s) * limit / longest)));
    };
    return {side(stored.width()), side(stored.height())};
}

QStringList destinations(const QString &source, const QString &downloads, const QString &convertedDir)
{
    QStringList folders {QFileInfo(source).absolutePath()};
    if (!downloads.isEmpty())
        folders.append(downloads);
    if (!convertedDir.isEmpty()) {
        QDir().mkpath(convertedDir);
        folders.append(convertedDir);
    }
    return folders;
}

QString outputName(const QString &source, ImageConversion conversion)
{
    const Output output = outputFor(conversion, isType(extensionType(source), "image/png"));
    const QString fileName = QFileInfo(source).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? fileName.left(dot) : fileName) + output.suffix + QLatin1Char('.') + output.extension;
}

std::variant<QString, Failure> convert(
    const HeifDecoder *heif, const QString &source, ImageConversion conversion, const QStringList &folders)
{
    const auto opened = openImage(heif, source);
    if (!opened)
        return Failure::unreadable;
    QImageReader &reader = opened->reader;
    reader.setAllocationLimit(kAllocationLimitMb);
    const std::optional<QSize> stored = decodableSize(*opened);
    if (!stored)
        return Failure::unreadable;
    const int longest = std::max(stored->width(), stored->height());
    int limit = longest;
    if (conversion == ImageConversion::halfSize)
        limit = std::max(1, longest / 2);
    else if (conversion == ImageConversion::max1920)
        limit = std::min(longest, 1920);
    QImage image;
    if (opened->heif) {
        // Decoded upright already, so the shown size is the one to scale.
        image = opened->heif->read(opened->file, qint64(kAllocationLimitMb) << 20);
        if (!image.isNull() && limit != longest)
            image = image.scaled(scaledSize(image.size(), limit), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        // Scaled in the stored orientation; the reader then turns the result upright.
        if (limit != longest)
            reader.setScaledSize(scaledSize(*stored, limit));
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (image.isNull())
        return Failure::unreadable;

    const bool sourceIsPng = isType(extensionType(source), "image/png");
    const Output output = outputFor(conversion, sourceIsPng);
    if (output.format == "jpeg" && image.hasAlphaChannel()) {
        QImage flat = flattened(image);
        if (!flat.isNull())
            image = std::move(flat);
    }
    // Only the pixels and their colour space travel; no text chunks or other metadata.
    for (const QString &key : image.textKeys())
        image.setText(key, QString());

    const std::optional<QByteArray> bytes = encoded(image, output);
    if (!bytes)
        return Failure::unwritable;
    const QString fileName = QFileInfo(source).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = (dot > 0 ? fileName.left(dot) : fileName) + output.suffix;
    const QString sourcePath = QDir::cleanPath(QFileInfo(source).absoluteFilePath());
    // A new file in the first folder that takes one: never over the source or any other file.
    for (const QString &folder : folders) {
        const Result<QString> written = WholeFile::writeNew(
            folder, base, output.extension, *bytes, [&sourcePath](const QString &path) { return path == sourcePath; });
        if (written)
            return *written;
    }
    return Failure::unwritable;
}

} // namespace ImageConverter
