#include "components/layout_marks.h"

#include <QVariant>
#include <QWidget>

namespace LayoutMarks {

void allowElision(QWidget *widget, const QStringList &parts)
{
    widget->setProperty(kMayElide, parts.isEmpty() ? QStringList {QStringLiteral("*")} : parts);
}

void allowOverlap(QWidget *widget)
{
    widget->setProperty(kMayOverlap, true);
}

void noteElided(const QPaintDevice *device, const QString &part)
{
    // A widget's painter names the widget as its device, also while it is grabbed into a pixmap.
    if (!device || device->devType() != QInternal::Widget)
        return;
    auto *widget = const_cast<QWidget *>(static_cast<const QWidget *>(device));
    QStringList parts = widget->property(kElided).toStringList();
    if (parts.contains(part))
        return;
    parts.append(part);
    widget->setProperty(kElided, parts);
}

QString elided(const QPaintDevice *device, const QString &text, const QFontMetricsF &fm, Qt::TextElideMode mode,
    double width, const QString &part)
{
    QString shown = fm.elidedText(text, mode, width);
    if (shown != text)
        noteElided(device, part);
    return shown;
}

bool mayOverlap(const QWidget *widget)
{
    return widget->property(kMayOverlap).toBool();
}

bool mayElide(const QWidget *widget, const QString &part)
{
    const QStringList parts = widget->property(kMayElide).toStringList();
    return parts.contains(QStringLiteral("*")) || parts.contains(part);
}

QStringList elidedParts(const QWidget *widget)
{
    return widget->property(kElided).toStringList();
}

void clearElided(QWidget *widget)
{
    if (widget->property(kElided).isValid())
        widget->setProperty(kElided, QVariant());
}

} // namespace LayoutMarks
