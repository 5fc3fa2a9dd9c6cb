#pragma once

#include "components/animation.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

// Widget tests look at a view as it sits in the panel: laid out at its size on the panel's dark
// ground, with every animation finished.
namespace panelshot {

// Shows w at size off screen and grabs it; saved as <name>.png into $VELMORA_SHOTS_DIR when
// that is set and a name is given, for a look at it.
inline QImage shoot(QWidget &w, QSize size, const QString &name = {})
{
    w.resize(size);
    w.setAttribute(Qt::WA_DontShowOnScreen);
    QPalette palette = w.palette();
    palette.setColor(QPalette::Window, QColor(0x0c, 0x0c, 0x0e));
    w.setPalette(palette);
    w.setAutoFillBackground(true);
    w.show();
    QApplication::processEvents();
    Anim::Ticker::instance().advance(5);
    const QImage image = w.grab().toImage();
    if (qEnvironmentVariableIsSet("VELMORA_SHOTS_DIR") && !name.isEmpty())
        image.save(qEnvironmentVariable("VELMORA_SHOTS_DIR") + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// A left click in the middle of w.
inline void click(QWidget &w)
{
    const QPointF at = QRectF(w.rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QApplication::sendEvent(&w, &release);
}

} // namespace panelshot
