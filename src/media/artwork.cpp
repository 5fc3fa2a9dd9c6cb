/*
 * Turns encoded cover bytes into a bounded image plus a small square PNG, and keeps recent results
 * by key. decode() checks the size in the header before it reads any pixels, shrinks the picture
 * while or after reading, and hands the result to thumb(). The functions share no state; the cache
 * has no lock of its own.
 */
#include "media/artwork.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace ArtworkImages {

namespace {

// A backstop for formats whose header names no size: what kMaxPixels needs at 4 bytes a pixel.
constexpr int kAllocationLimitMb = int(Artwork::kMaxPixels * 4 / (1024 * 1024)) + 1;

} // namespace

bool tooManyPixels(QSize size)
{
    // Widened before multiplying, since 50000 x 50000 would overflow an int. A header without a
    // size passes here and is held back by the reader's allocation limit instead.
    return size.isValid() && qint64(size.width()) * size.height() > Artwork::kMaxPixels;
}

QSize claimedSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

std::optional<Artwork> decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Works out at 96 MB: 25 million pixels at 4 bytes are 95.4 MB, cut to 95, plus one.
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize size = reader.size();
    if (tooManyPixels(size))
        return std::nullopt;
    // Lets the reader scale while it decodes: 4000 x 3000 becomes 512 x 384. The bounding box is
    // square, so a later rotation by the auto transform still fits.
    if (size.isValid() && (size.width() > Artwork::kMaxSide || size.height() > Artwork::kMaxSide))
        reader.setScaledSize(size.scaled(Artwork::kMaxSide, Artwork::kMaxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Catches pictures whose size was not known before reading.
    if (image.width() > Artwork::kMaxSide || image.height() > Artwork::kMaxSide)
        image = image.scaled(Artwork::kMaxSide, Artwork::kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Artwork artwork;
    artwork.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    artwork.thumb = thumb(artwork.image);
    return artwork;
}

QByteArray thumb(const QImage &image)
{
    if (image.isNull())
        return {};
    const int side = Artwork::kThumbSide;
    // Expanding fills the square on the shorter side: 512 x 384 becomes 53 x 40, and the drawing
    // offset of -6.5 trims both sides evenly.
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has finished with the square before the
        // PNG is written.
        QPainter p(&square);
        p.drawImage(QPointF((side - scaled.width()) / 2.0, (side - scaled.height()) / 2.0), scaled);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    square.save(&buffer, "PNG");
    return out;
}

} // namespace ArtworkImages

std::optional<Artwork> ArtworkCache::find(const QString &key) const
{
    // Searched from the newest end, so a key remembered twice answers with its latest cover.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->first == key)
            return it->second;
    }
    return std::nullopt;
}

void ArtworkCache::remember(const QString &key, const Artwork &artwork)
{
    m_entries.append({key, artwork});
    while (m_entries.size() > kCapacity)
        m_entries.removeFirst();
}
