#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <list>

class QPainter;

// A soft shadow under a shape: the shape's silhouette blurred (a Gaussian of sigma radius / 2,
// which fades out within about the radius), rendered once per size and kept, so a settled
// panel repaints it as one image. The blur runs at a quarter of the size and is drawn scaled up,
// which a shadow's soft edges do not show, so even a morph that changes the size every frame
// stays cheap.
class DropShadow final
{
public:
    struct Spec
    {
        QColor color; // with the shadow's opacity
        double radius = 0;
        QPointF offset;
    };
    // The shape for a rectangle; `variant` tells apart shapes of one size (a corner radius).
    using Shape = std::function<QPainterPath(const QRectF &rect, double variant)>;

    DropShadow(Spec spec, Shape shape, int keep = 4);

    // Draws the shadow of the shape laid over `rect`. Nothing falls inside the shape itself, so a
    // translucent fill drawn over it is not darkened.
    void paint(QPainter &p, const QRectF &rect, double variant = 0);
    // How far beyond the shape the shadow reaches, before the offset.
    [[nodiscard]] double reach() const;
    // Images rendered so far (cache misses).
    [[nodiscard]] int renders() const { return m_renders; }

private:
    struct Entry
    {
        int width;
        int height;
        int variant;
        QImage image;
    };
    const Entry &entryFor(const QSizeF &size, double variant);

    Spec m_spec;
    Shape m_shape;
    int m_keep;
    std::list<Entry> m_entries; // most recent first
    int m_renders = 0;
};
