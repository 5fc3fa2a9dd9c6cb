#pragma once

#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <optional>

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
inline constexpr char kGap[] = "velmoraGap"; // int: the least room beside a round button in its row
inline constexpr char kFigureCut[] = "velmoraFigureCut"; // QStringList: each part cut inside a figure, as drawn

// The part of a widget's text a mark names when the widget draws one text only.
inline const QString kText = QStringLiteral("text");

// The widget's texts may be cut; with parts given, only those ("title" of a title and subtitle).
void allowElision(QWidget *widget, const QStringList &parts = {});
// The widget may lie over its siblings, and its children over each other (an overlay, a badge,
// a text over its ring).
void allowOverlap(QWidget *widget);

// A round button in a row of such (a grid of toggles, a transport row) keeps at least `gap`
// to the one beside it.
void keepApart(QWidget *widget, int gap);

// Records that the widget painting on `device` drew `part` of its text cut. Nothing happens for
// other devices (an image a painter class draws into), and a part already recorded costs one
// look-up.
void noteElided(const QPaintDevice *device, const QString &part = kText);
// The same, from the text and what was drawn of it: a cut inside a figure is noted as well.
void noteElided(const QPaintDevice *device, const QString &part, const QString &text, const QString &shown);
// fm.elidedText(), noting a cut on the device's widget.
[[nodiscard]] QString elided(const QPaintDevice *device, const QString &text, const QFontMetricsF &fm,
    Qt::TextElideMode mode, double width, const QString &part = kText);

// A token of a text that is a figure: a number with what is written onto it ("22.00M",
// "1.2k/min", "$0.31", "20:00", "2h", ":3000", "47%").
[[nodiscard]] bool isFigure(QStringView token);
// Whether `shown`, `text` cut with "…", cuts into a figure, or between figures written apart as
// one ("2h 34m"). A figure left out whole is no such cut.
[[nodiscard]] bool cutsFigure(const QString &text, const QString &shown);

// What the check reads.
[[nodiscard]] bool mayOverlap(const QWidget *widget);
// The gap a round button keeps; nothing where none is set.
[[nodiscard]] std::optional<int> gapOf(const QWidget *widget);
[[nodiscard]] bool mayElide(const QWidget *widget, const QString &part);
[[nodiscard]] QStringList elidedParts(const QWidget *widget);
// Each part drawn cut inside a figure, with what was drawn of it: title "Ship 1.…".
[[nodiscard]] QStringList figureCuts(const QWidget *widget);
// Forgets what the widget drew, before it is painted afresh.
void clearElided(QWidget *widget);

} // namespace LayoutMarks
