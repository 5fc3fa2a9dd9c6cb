/*
 * Finds an icon name for a path, and turns a name into a pixmap or a soft shadow at a given size
 * and pixel ratio. iconNameFor() settles on a name, pixmap() renders it with fallbacks, and
 * shadow() blurs what pixmap() returned. Results are kept in static caches that have no lock and
 * drop nothing, so calls belong on the GUI thread, where QPixmap is used anyway.
 */
#include "shelf/ui/file_icon.h"

#include "components/icons.h"
#include "components/notch_theme.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

namespace FileIcon {
namespace {

constexpr const char *kGeneric = "application-octet-stream";

QIcon themed(const QString &name)
{
    return Icons::themeIcon(name);
}

// Drawn when the theme has no icon at all: a sheet with a folded corner.
QPixmap drawnDocument(int side, double dpr)
{
    // Allocated in device pixels but painted in logical units: side 64 at ratio 2 makes 128
    // pixels, while the coordinates below still run to 64.
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = side * 0.72;
    const double h = side * 0.9;
    // Centres the sheet: for side 100 it is 72 by 90 and starts at (14, 5), with a fold of 21.6.
    const QRectF sheet((side - w) / 2, (side - h) / 2, w, h);
    const double fold = w * 0.3;
    QPainterPath path;
    path.moveTo(sheet.topLeft());
    path.lineTo(sheet.right() - fold, sheet.top());
    path.lineTo(sheet.right(), sheet.top() + fold);
    path.lineTo(sheet.bottomRight());
    path.lineTo(sheet.bottomLeft());
    path.closeSubpath();
    p.fillPath(path, QColor(236, 236, 240));
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    corner.closeSubpath();
    p.fillPath(corner, QColor(190, 190, 198));
    return pm;
}

// Drops the colours and blurs only the alpha, as a row average followed by a column average. Doing
// this twice gives a softer falloff than a single box. The work grows with the pixel count times
// the radius.
QImage boxBlurAlpha(const QImage &source, int radius)
{
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width();
    const int h = img.height();
    std::vector<int> alpha(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[static_cast<size_t>(y * w + x)] = qAlpha(line[x]);
    }
    std::vector<int> tmp(alpha.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0, n = 0;
                // Near an edge only the pixels inside the image are averaged: at x = 0 with radius
                // 2, n is 3. For a radius of zero or more, k = 0 always counts, so n is never
                // zero.
                for (int k = -radius; k <= radius; ++k)
                    if (x + k >= 0 && x + k < w) {
                        sum += alpha[static_cast<size_t>(y * w + x + k)];
                        ++n;
                    }
                tmp[static_cast<size_t>(y * w + x)] = sum / n;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0, n = 0;
                for (int k = -radius; k <= radius; ++k)
                    if (y + k >= 0 && y + k < h) {
                        sum += tmp[static_cast<size_t>((y + k) * w + x)];
                        ++n;
                    }
                alpha[static_cast<size_t>(y * w + x)] = sum / n;
            }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Keeps 45 percent of the blurred alpha, so a fully opaque 255 becomes 114. Black is
            // valid premultiplied colour at any alpha.
            const int a = alpha[static_cast<size_t>(y * w + x)] * 45 / 100;
            line[x] = qRgba(0, 0, 0, a);
        }
    }
    return out;
}

} // namespace

QString iconNameFor(const QString &path)
{
    if (path.isEmpty())
        return QString::fromLatin1(kGeneric);
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    // The specific name is tried before the generic one, and a name is taken only if an icon is
    // found for it.
    for (const QString &name : {type.iconName(), type.genericIconName()})
        if (!name.isEmpty() && !themed(name).isNull())
            return name;
    return QString::fromLatin1(kGeneric);
}

QPixmap pixmap(const QString &iconName, int side, double dpr)
{
    static QHash<QString, QPixmap> cache;
    // Size and ratio are part of the key because each combination has its own pixels.
    const QString key = QStringLiteral("%1/%2/%3").arg(iconName).arg(side).arg(dpr);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QIcon icon = themed(iconName);
    if (icon.isNull())
        icon = themed(QString::fromLatin1(kGeneric));
    // Theme icons load in the background: the sheet stands in, and is not kept, until it is in.
    const bool loading = Icons::loading(iconName) || Icons::loading(QString::fromLatin1(kGeneric));
    QPixmap pm;
    if (!icon.isNull()) {
        pm = icon.pixmap(QSize(side, side), dpr);
        // A theme icon still loading has no pixels yet: nothing to scale.
        if (!pm.isNull() && pm.deviceIndependentSize().width() < side) {
            // Small themes: scale up smoothly to the tile's size.
            const QImage img
                = pm.toImage().scaled(QSize(side, side) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // The scaled image is measured in device pixels, so the ratio is set to make it count
            // as side logical units again.
            pm = QPixmap::fromImage(img);
            pm.setDevicePixelRatio(dpr);
        }
    }
    if (pm.isNull())
        pm = drawnDocument(side, dpr);
    if (!loading)
        cache.insert(key, pm);
    return pm;
}

QPixmap shadow(const QString &iconName, int side, double dpr, int radius)
{
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(iconName).arg(side).arg(dpr).arg(radius);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const QPixmap icon = pixmap(iconName, side, dpr);
    // The margin is in device pixels: radius 6 at ratio 2 gives 12, so a 128-pixel icon gets a
    // 152-pixel canvas, which is 76 logical units. The box radius is then 6, and two passes spread
    // by at most 12 pixels.
    const int margin = static_cast<int>(radius * dpr);
    QImage canvas(icon.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.drawImage(margin, margin, icon.toImage());
    }
    QPixmap out = QPixmap::fromImage(boxBlurAlpha(canvas, std::max(1, margin / 2)));
    out.setDevicePixelRatio(dpr);
    if (!Icons::loading(iconName))
        cache.insert(key, out);
    return out;
}

} // namespace FileIcon
