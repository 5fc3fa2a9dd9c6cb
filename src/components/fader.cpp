#include "components/fader.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

// Draws the widget at an opacity and a scale about its centre.
class AppearEffect final : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setState(double opacity, double scale)
    {
        m_opacity = opacity;
        m_scale = scale;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        const QRectF r(offset, QSizeF(pixmap.size()) / pixmap.devicePixelRatio());
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(r.center());
        painter->scale(m_scale, m_scale);
        painter->translate(-r.center());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_opacity = 1;
    double m_scale = 1;
};

} // namespace

Fader::Fader(QWidget *widget, double hiddenScale)
    : m_widget(widget)
    , m_hiddenScale(hiddenScale)
    , m_shown(!widget->isHidden())
    , m_value(NotchTheme::snappy, m_shown ? 1 : 0, [this] { apply(); })
{ }

double Fader::opacity() const
{
    return std::clamp(m_value.value(), 0.0, 1.0);
}

double Fader::scale() const
{
    // The spring may overshoot a little: so does the scale, as a spring's would.
    return m_hiddenScale + (1.0 - m_hiddenScale) * m_value.value();
}

void Fader::setShown(bool shown)
{
    if (!m_widget || shown == m_shown)
        return;
    m_shown = shown;
    if (shown)
        m_widget->show();
    QWidget *parent = m_widget->parentWidget();
    if (parent && parent->isVisible())
        m_value.setTarget(shown ? 1 : 0);
    else
        m_value.snapTo(shown ? 1 : 0);
    apply();
}

void Fader::apply()
{
    if (!m_widget)
        return;
    // The last step reports while the spring still counts as moving: at rest it sits exactly
    // on its target with no velocity.
    if (!m_value.isMoving() || (m_value.value() == m_value.target() && m_value.velocity() == 0)) {
        m_widget->setGraphicsEffect(nullptr);
        m_widget->setVisible(m_shown);
        return;
    }
    if (m_hiddenScale == 1.0) {
        // At full opacity (the spring overshoots) an opacity effect draws its widget straight
        // onto the window, where an effect inside the widget (a cover's shadow) cannot begin a
        // painter of its own: Qt then drops that frame with a burst of warnings. Full opacity
        // is the widget drawn as it is.
        if (opacity() >= 1.0) {
            m_widget->setGraphicsEffect(nullptr);
            return;
        }
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_widget->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(m_widget);
            m_widget->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity());
        return;
    }
    auto *effect = dynamic_cast<AppearEffect *>(m_widget->graphicsEffect());
    if (!effect) {
        effect = new AppearEffect(m_widget);
        m_widget->setGraphicsEffect(effect);
    }
    effect->setState(opacity(), scale());
}
