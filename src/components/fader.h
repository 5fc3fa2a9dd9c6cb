#pragma once

#include "components/animation.h"

#include <QPointer>

class QWidget;

// Shows and hides a widget with a fade on the app's ticker (the snappy spring), and optionally a
// scale from `hiddenScale` about its centre. While still the widget paints directly: the effect
// exists only during the transition. A widget that is not on screen yet just appears or goes.
class Fader final
{
public:
    explicit Fader(QWidget *widget, double hiddenScale = 1.0);
    Fader(const Fader &) = delete;
    Fader &operator=(const Fader &) = delete;

    void setShown(bool shown);
    [[nodiscard]] bool isShown() const { return m_shown; }
    [[nodiscard]] bool isFading() const { return m_value.isMoving(); }
    // The opacity and the scale drawn now.
    [[nodiscard]] double opacity() const;
    [[nodiscard]] double scale() const;

private:
    void apply();

    QPointer<QWidget> m_widget;
    double m_hiddenScale;
    bool m_shown;
    Anim::SpringValue m_value;
};
