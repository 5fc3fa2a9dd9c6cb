#pragma once

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Menus and tooltips as a user sees them: shown, grabbed, and judged by how well their text
// stands out from their fill.
namespace popupshot {

// Relative luminance of an sRGB colour.
inline double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Contrast ratio of two colours, 1 (the same) to 21 (black on white).
inline double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Legibility
{
    QColor fill; // the commonest colour: what the text sits on
    QColor ink; // the pixel that stands out most from it
    double ratio = 1;
    bool opaque = true; // the popup has a fill of its own, whatever lies under it
};

// Transparent pixels count as what lies under a popup on the panel: black.
inline Legibility legibility(const QImage &shot)
{
    const QImage img = shot.convertToFormat(QImage::Format_ARGB32);
    Legibility out;
    for (int y = 0; y < img.height() && out.opaque; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) < 255) {
                out.opaque = false;
                break;
            }
    QImage flat(img.size(), QImage::Format_RGB32);
    flat.fill(Qt::black);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, img);
    }
    QHash<QRgb, int> counts;
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            ++counts[flat.pixel(x, y)];
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best) {
            best = it.value();
            out.fill = QColor(it.key());
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double r = contrast(QColor(it.key()), out.fill);
        if (r > out.ratio) {
            out.ratio = r;
            out.ink = QColor(it.key());
        }
    }
    return out;
}

// Opens the menu at `at` and grabs it; the menu stays open until the caller closes it.
inline QImage grabMenu(QMenu &menu, QPoint at = {100, 100})
{
    menu.popup(at);
    QApplication::processEvents();
    return menu.grab().toImage();
}

// Shows `text` as the tooltip of `w` and grabs the tooltip; null when none showed.
inline QImage grabToolTip(QWidget &w, const QString &text)
{
    QToolTip::showText(w.mapToGlobal(w.rect().center()), text, &w);
    QApplication::processEvents();
    QImage shot;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            shot = top->grab().toImage();
    QToolTip::hideText();
    return shot;
}

} // namespace popupshot
