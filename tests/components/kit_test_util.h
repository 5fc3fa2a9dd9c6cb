/*
 * Gives widget tests synthetic pointer events, a way to run animations to their end, offscreen
 * images, and measures of colour and ink. Events go through QCoreApplication::sendEvent, so the
 * widget has handled them when the helper returns. A typical test sends an event, calls settle()
 * and then samples the image from render().
 */
#pragma once

#include "components/animation.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace kittest {

inline void hover(QWidget &w, bool inside)
{
    if (inside) {
        const QPointF p(1, 1);
        QEnterEvent e(p, p, w.mapToGlobal(p));
        QCoreApplication::sendEvent(&w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&w, &e);
    }
}

inline void mouse(QWidget &w, QEvent::Type type, QPointF at = {})
{
    // QPointF::isNull() holds for (0, 0), so an omitted position means the centre, and so does an
    // explicit origin.
    if (at.isNull())
        at = QRectF(w.rect()).center();
    // The buttons argument describes the state after the event, so a release reports none held.
    QMouseEvent e(type, at, w.mapToGlobal(at), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

// Lets every running animation finish.
inline void settle()
{
    // One large step of the shared ticker, so no real time has to pass.
    Anim::Ticker::instance().advance(5);
}

// The widget painted on a black panel background at its current size.
inline QImage render(QWidget &w, QColor background = Qt::black)
{
    w.ensurePolished();
    // Qt gives a widget that was never sized 640 x 480; such a widget takes its size hint, while a
    // size set by the test stays.
    if (w.size().isEmpty() || w.size() == QSize(640, 480))
        w.resize(w.sizeHint());
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    // DrawChildren without DrawWindowBackground keeps the given background in place behind the
    // widget.
    w.render(&img, {}, {}, QWidget::DrawChildren);
    return img;
}

// Colour of `fg` composited over `bg`.
inline QColor over(const QColor &fg, const QColor &bg = Qt::black)
{
    // White at 0.1 over black gives 1 * 0.1 + 0 * 0.9 = 0.1, about 26 of 255 in each channel; the
    // result is opaque.
    const double a = fg.alphaF();
    return QColor::fromRgbF(float(fg.redF() * a + bg.redF() * (1 - a)), float(fg.greenF() * a + bg.greenF() * (1 - a)),
        float(fg.blueF() * a + bg.blueF() * (1 - a)));
}

inline bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

inline int inkCount(const QImage &img, QRect area = {})
{
    if (area.isNull())
        area = img.rect();
    int n = 0;
    // QRect::bottom() and right() are the last row and column inside, hence <=. The area has to
    // lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

} // namespace kittest

#define EXPECT_COLOR_NEAR(actual, expected)                                                                            \
    EXPECT_TRUE(kittest::near((actual), (expected)))                                                                   \
        << "got " << QColor(actual).name().toStdString() << " expected " << QColor(expected).name().toStdString()
