#pragma once

#include "insights/card_canvas.h"
#include "insights/wrapped_summary.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Which optional tiles the recap card carries.
struct WrappedCardOptions
{
    bool showTopApp = false;
    bool showAITokens = false;
    bool showTopProject = false;
    bool operator==(const WrappedCardOptions &) const = default;
};

// The recap as a 1080 x 1350 share card, and its PNG files.
namespace WrappedCard {

inline constexpr int kWidth = 1080;
inline constexpr int kHeight = 1350;
inline constexpr int kTileWidth = 451;
inline constexpr int kTileHeight = 128;

struct Tile
{
    QString value;
    QString label;
};
// The tiles in drawing order (4 to 7).
[[nodiscard]] QList<Tile> tiles(const WrappedSummary &summary, const WrappedCardOptions &options);
// Each tile's rectangle, top-left origin, for the given tile count and headline depth.
[[nodiscard]] QList<QRect> tileRects(int count, double headlineDepth);

[[nodiscard]] QImage make(const WrappedSummary &summary, const WrappedCardOptions &options);
// The headline block's depth below the top edge, as make() lays it out.
[[nodiscard]] double headlineDepth(const WrappedSummary &summary);
[[nodiscard]] std::optional<QByteArray> png(const QImage &image);
// Into Downloads through save, under the first free "Velmora Wrapped <range>[ n].png"; never
// over a file.
[[nodiscard]] std::optional<QString> saveToDownloads(
    const QImage &image, const WrappedSummary &summary, const CardFiles::Saver &save);
// Into a private (0700) folder under the temporary folder, replacing an earlier copy.
[[nodiscard]] std::optional<QString> temporaryFile(const QImage &image, const WrappedSummary &summary);
[[nodiscard]] QString tokens(qint64 n);
// "/" and NUL become "-", so a range text cannot name a folder.
[[nodiscard]] QString safeName(const QString &text);
[[nodiscard]] QString baseName(const WrappedSummary &summary);

} // namespace WrappedCard
