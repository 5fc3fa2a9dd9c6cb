#include "components/glass_background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
// Share of the height the top sheen fades over.
constexpr double kSheenDepth = 0.35;
} // namespace

GlassPainter::GlassPainter(double cornerRadius, GlassMaterial material)
    : m_cornerRadius(cornerRadius)
    , m_material(material)
{ }

const KitStyle::Glass &GlassPainter::style() const
{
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
