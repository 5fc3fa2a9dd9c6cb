#pragma once

#include "components/animation.h"

#include <QPointer>

class QWidget;

// Shows and hides a widget with a fade on the app's ticker (the snappy spring). While still the
// widget paints directly: the opacity effect exists only during the fade. A widget that is not
// on screen yet just appears or goes.
class Fader final
{
public:
    explicit Fader(QWidget *widget);
    Fader(const Fader &) = delete;
    Fader &operator=(const Fader &) = delete;

    void setShown(bool shown);
    [[nodiscard]] bool isShown() const { return m_shown; }
    // The opacity drawn now.
    [[nodiscard]] double opacity() const;

private:
    void apply();

    QPointer<QWidget> m_widget;
    bool m_shown;
    Anim::SpringValue m_value;
};
