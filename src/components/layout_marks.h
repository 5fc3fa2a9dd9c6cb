#pragma once

#include <QFontMetricsF>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QWidget;

// What a view says about its own layout, for a check that walks every page: where a text may be
// cut with "…" and where a widget may lie over its siblings by design, both set where the widget
// is built; and, set by the kit as it paints, which texts a widget really drew cut.
namespace LayoutMarks {

// Dynamic properties on the widget.
inline constexpr char kMayElide[] = "velmoraMayElide"; // QStringList of parts; "*" for all
inline constexpr char kMayOverlap[] = "velmoraMayOverlap"; // bool
inline constexpr char kElided[] = "velmoraElided"; // QStringList of the parts drawn cut

// The part of a widget's text a mark names when the widget draws one text only.
inline const QString kText = QStringLiteral("text");

// The widget's texts may be cut; with parts given, only those ("title" of a title and subtitle).
void allowElision(QWidget *widget, const QStringList &parts = {});
// The widget may lie over its siblings, and its children over each other (an overlay, a badge,
// a text over its ring).
void allowOverlap(QWidget *widget);

// Records that the widget painting on `device` drew `part` of its text cut. Nothing happens for
// other devices (an image a painter class draws into), and a part already recorded costs one
// look-up.
void noteElided(const QPaintDevice *device, const QString &part = kText);
// fm.elidedText(), noting a cut on the device's widget.
[[nodiscard]] QString elided(const QPaintDevice *device, const QString &text, const QFontMetricsF &fm,
    Qt::TextElideMode mode, double width, const QString &part = kText);

// What the check reads.
[[nodiscard]] bool mayOverlap(const QWidget *widget);
[[nodiscard]] bool mayElide(const QWidget *widget, const QString &part);
[[nodiscard]] QStringList elidedParts(const QWidget *widget);
// Forgets what the widget drew, before it is painted afresh.
void clearElided(QWidget *widget);

} // namespace LayoutMarks
