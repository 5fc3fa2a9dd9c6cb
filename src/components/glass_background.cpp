#include "components/glass_background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
// Share of the height the top sheen fades over.
constexpr double kSheenDepth = 0.35;

// The light appearance's glass: a pale frost, still dark enough under the panel's light text.
const KitStyle::Glass &glassLight()
{
    static const KitStyle::Glass st {
        QColor::fromRgbF(0.62f, 0.63f, 0.67f, 0.55f),
        QColor::fromRgbF(0.46f, 0.47f, 0.51f, 0.66f),
        NotchTheme::withOpacity(Qt::white, 0.22),
        NotchTheme::withOpacity(Qt::white, 0.12),
    };
    return st;
}
} // namespace

GlassPainter::GlassPainter(double cornerRadius, GlassMaterial material, GlassTone tone)
    : m_cornerRadius(cornerRadius)
    , m_material(material)
    , m_tone(tone)
{ }

const KitStyle::Glass &GlassPainter::style() const
{
    if (m_tone == GlassTone::light)
        return glassLight();
    return m_material == GlassMaterial::dense ? KitStyle::glassDense() : KitStyle::glassRegular();
}

void GlassPainter::paint(QPainter &p, const QRectF &rect) const
{
    const KitStyle::Glass &st = style();
    QPainterPath shape;
    shape.addRoundedRect(rect, m_cornerRadius, m_cornerRadius);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(rect.topLeft(), rect.bottomLeft());
    body.setColorAt(0, st.top);
    body.setColorAt(1, st.bottom);
    p.fillPath(shape, body);

    QLinearGradient sheen(rect.topLeft(), QPointF(rect.left(), rect.top() + rect.height() * kSheenDepth));
    sheen.setColorAt(0, st.sheen);
    sheen.setColorAt(1, NotchTheme::withOpacity(st.sheen, 0));
    p.fillPath(shape, sheen);

    QPen rim(st.rim, 1);
    p.setPen(rim);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius, m_cornerRadius);
    p.restore();
}

GlassBackground::GlassBackground(double cornerRadius, GlassMaterial material, QWidget *parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
    , m_material(material)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlassBackground::setCornerRadius(double cornerRadius)
{
    if (cornerRadius == m_cornerRadius)
        return;
    m_cornerRadius = cornerRadius;
    update();
}

void GlassBackground::setMaterial(GlassMaterial material)
{
    if (material == m_material)
        return;
    m_material = material;
    update();
}

void GlassBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    GlassPainter(m_cornerRadius, m_material).paint(p, rect());
}
