/*
 * Paints a page's child widgets over a dark rounded panel and saves the picture, creating the
 * folder first. Linking it in also switches animations off.
 */
#include "page_shots.h"

#include "components/animation.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace {
// The pages' tests and pictures see every value at its target, not midway through a spring.
const bool g_still = [] {
    // Runs during static initialisation, before any test builds a view; the bool exists only to
    // trigger it.
    Anim::setDisabled(true);
    return true;
}();
} // namespace

QString savePageShot(QWidget *page, const QString &name)
{
    const QString dir = QStringLiteral(TODAY_SHOTS_DIR);
    QDir().mkpath(dir);
    QApplication::processEvents(); // pending layouts first
    const int margin = 24;
    // A margin on every side: an 860 by 260 page gives a 908 by 308 image.
    QImage image(page->size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient panel(0, 0, 0, image.height());
    panel.setColorAt(0, QColor::fromRgbF(0.02f, 0.02f, 0.025f));
    panel.setColorAt(1, QColor::fromRgbF(0.07f, 0.07f, 0.08f));
    p.setPen(Qt::NoPen);
    p.setBrush(panel);
    p.drawRoundedRect(QRectF(image.rect()).adjusted(2, 0, -2, -2), 22, 22);
    page->render(&p, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
    p.end();
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return path;
}
