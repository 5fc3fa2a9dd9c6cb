#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// A track's cover: the image the page shows (decoded at a bounded size) and the small encoded
// thumb the collapsed notch's activity carries.
struct Artwork
{
    QImage image;
    QByteArray thumb; // PNG, kThumbSide pixels square

    static constexpr int kMaxSide = 512; // the page shows 140 points
    static constexpr int kThumbSide = 40; // the notch shows 20 points
    // Real covers are a few thousand pixels a side; a header claiming more is refused before
    // decoding, which would take seconds and gigabytes.
    static constexpr qint64 kMaxPixels = 25'000'000;
};

namespace ArtworkImages {

// Decodes encoded image bytes, scaled down to kMaxSide on the longer side, and makes the thumb.
// Nothing when the bytes are no image or claim more than kMaxPixels. Safe on any thread.
[[nodiscard]] std::optional<Artwork> decode(const QByteArray &bytes);
// The size the image's header claims; invalid when it names none.
[[nodiscard]] QSize claimedSize(const QByteArray &bytes);
[[nodiscard]] bool tooManyPixels(QSize size);
// A kThumbSide square PNG cropped from the centre of the image.
[[nodiscard]] QByteArray thumb(const QImage &image);

} // namespace ArtworkImages

// Covers by artwork key, at most kCapacity, evicted in insertion order; a lookup does not
// protect a key from eviction.
class ArtworkCache
{
public:
    static constexpr int kCapacity = 8;

    [[nodiscard]] std::optional<Artwork> find(const QString &key) const;
    void remember(const QString &key, const Artwork &artwork);
    [[nodiscard]] int size() const { return int(m_entries.size()); }

private:
    QList<std::pair<QString, Artwork>> m_entries; // oldest first
};
