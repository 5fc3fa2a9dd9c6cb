#pragma once

#include "components/kit_styles.h"

#include <QWidget>

class QPainter;

// How dense the glass reads: the regular look, or a denser one for busy backdrops. `popover` is
// the material the panel asks for and reads as the regular look.
enum class GlassMaterial { regular, dense, popover };
// The glass of the dark or the light appearance.
enum class GlassTone { dark, light };

// The translucent backdrop of the glass panel style. Linux desktops offer no backdrop blur to
// ordinary clients, so this paints a translucent dark gradient with a faint rim and sheen; what
// shows through is the window behind, unblurred, when a compositor is running.
class GlassPainter final
{
public:
    GlassPainter(double cornerRadius, GlassMaterial material, GlassTone tone = GlassTone::dark);
    void paint(QPainter &p, const QRectF &rect) const;
    [[nodiscard]] const KitStyle::Glass &style() const;

private:
    double m_cornerRadius;
    GlassMaterial m_material;
    GlassTone m_tone;
};

class GlassBackground final : public QWidget
{
    Q_OBJECT
public:
    GlassBackground(double cornerRadius, GlassMaterial material, QWidget *parent = nullptr);

    void setCornerRadius(double cornerRadius);
    void setMaterial(GlassMaterial material);
    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }
    [[nodiscard]] GlassMaterial material() const { return m_material; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_cornerRadius;
    GlassMaterial m_material;
};
