#include "components/drop_shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kScale = 0.25;

// One pass of a box blur of the given radius along rows (or columns), zero outside.
void boxPass(std::vector<float> &data, int width, int height, int radius, bool rows)
{
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int step = rows ? 1 : width;
    std::vector<float> line(static_cast<size_t>(length));
    const float norm = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float *base = data.data() + (rows ? l * width : l);
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = base[i * step];
        float sum = 0;
        for (int i = 0; i <= radius && i < length; ++i)
            sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            base[i * step] = sum * norm;
            const int in = i + radius + 1;
            const int out = i - radius;
            if (in < length)
                sum += line[size_t(in)];
            if (out >= 0)
                sum -= line[size_t(out)];
        }
    }
}

} // namespace

DropShadow::DropShadow(Spec spec, Shape shape, int keep)
    : m_spec(std::move(spec))
    , m_shape(std::move(shape))
    , m_keep(std::max(1, keep))
{ }

double DropShadow::reach() const
{
    return std::ceil(1.5 * m_spec.radius) + 2;
}

const DropShadow::Entry &DropShadow::entryFor(const QSizeF &size, double variant)
{
    const int w = int(std::lround(size.width()));
    const int h = int(std::lround(size.height()));
    const int v = int(std::lround(variant * 4));
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->width == w && it->height == h && it->variant == v) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front();
        }
    }
    ++m_renders;
    const double pad = reach();
    const int iw = std::max(1, int(std::ceil((w + 2 * pad) * kScale)));
    const int ih = std::max(1, int(std::ceil((h + 2 * pad) * kScale)));
    QImage mask(iw, ih, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.scale(kScale, kScale);
        mp.fillPath(m_shape(QRectF(pad, pad, w, h), variant), Qt::black);
    }
    std::vector<float> alpha(size_t(iw) * size_t(ih));
    for (int y = 0; y < ih; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < iw; ++x)
            alpha[size_t(y) * size_t(iw) + size_t(x)] = float(qAlpha(src[x])) / 255.0f;
    }
    // Three box passes each way approximate a Gaussian of sigma radius / 2.
    const double sigma = m_spec.radius / 2 * kScale;
    const int box = std::max(0, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3 && box > 0; ++pass) {
        boxPass(alpha, iw, ih, box, true);
        boxPass(alpha, iw, ih, box, false);
    }
    QImage image(iw, ih, QImage::Format_ARGB32_Premultiplied);
    const QColor c = m_spec.color;
    for (int y = 0; y < ih; ++y) {
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < iw; ++x) {
            const double a = std::clamp(double(alpha[size_t(y) * size_t(iw) + size_t(x)]), 0.0, 1.0) * c.alphaF();
            dst[x] = qRgba(int(c.red() * a), int(c.green() * a), int(c.blue() * a), int(std::lround(a * 255)));
        }
    }
    m_entries.push_front(Entry {w, h, v, std::move(image)});
    while (int(m_entries.size()) > m_keep)
        m_entries.pop_back();
    return m_entries.front();
}

void DropShadow::paint(QPainter &p, const QRectF &rect, double variant)
{
    if (rect.isEmpty() || m_spec.color.alpha() == 0)
        return;
    const Entry &entry = entryFor(rect.size(), variant);
    const double pad = reach();
    const QRectF target(rect.x() - pad + m_spec.offset.x(), rect.y() - pad + m_spec.offset.y(),
        entry.image.width() / kScale, entry.image.height() / kScale);
    p.save();
    QPainterPath outside;
    outside.addRect(target.united(rect));
    p.setClipPath(outside.subtracted(m_shape(rect, variant)), Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, entry.image);
    p.restore();
}
