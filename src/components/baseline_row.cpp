/*
 * Places widgets across as a plain box row, then sets their vertical positions itself so that
 * their first baselines meet. stack() finds the shared baseline and the height it leads to; the
 * size hints report that height and setGeometry() places by that baseline. Both take heights from
 * itemHeight() and round tops alike, so the two agree.
 */
#include "components/baseline_row.h"

#include "components/static_labels.h"
#include "components/text_line.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The height an item is given: its own, within its bounds.
int itemHeight(const QLayoutItem *item)
{
    // std::clamp needs a minimum no larger than the maximum. A hint of 20 within 24 to 40 gives
    // 24.
    return std::clamp(item->sizeHint().height(), item->minimumSize().height(), item->maximumSize().height());
}

} // namespace

BaselineRow::BaselineRow(int spacing, QWidget *parent)
    : QHBoxLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

void BaselineRow::addText(QWidget *text, int stretch)
{
    // A bottom-aligned line keeps its baseline when it is drawn smaller.
    if (auto *line = qobject_cast<TextLine *>(text))
        line->setAlignment((line->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignBottom);
    addWidget(text, stretch);
}

double BaselineRow::baselineOf(const QWidget *widget, double height)
{
    if (const auto *line = qobject_cast<const TextLine *>(widget))
        return line->baseline(height);
    if (const auto *tag = qobject_cast<const StatusTag *>(widget))
        return tag->baseline(height);
    return height;
}

double BaselineRow::baselineOf(const QWidget *widget)
{
    return baselineOf(widget, widget->height());
}

BaselineRow::Stack BaselineRow::stack() const
{
    // First the baseline: as far down as the tallest part above it needs.
    Stack s;
    // Spacers and nested layouts have no widget, and hidden widgets count as empty: none of them
    // moves the baseline.
    for (int i = 0; i < count(); ++i) {
        const QLayoutItem *item = itemAt(i);
        if (item->widget() && !item->isEmpty())
            s.baseline = std::max(s.baseline, baselineOf(item->widget(), itemHeight(item)));
    }
    // Tops need the final baseline, hence a second pass. A figure 40 high with its baseline at 32
    // and a caption 16 high with its at 12 share 32: the caption spans 20 to 36 and the height is
    // 40.
    for (int i = 0; i < count(); ++i) {
        const QLayoutItem *item = itemAt(i);
        if (item->widget() && !item->isEmpty()) {
            const int top = int(std::lround(s.baseline - baselineOf(item->widget(), itemHeight(item))));
            s.height = std::max(s.height, top + itemHeight(item));
        }
    }
    return s;
}

int BaselineRow::withMargins(int height) const
{
    const QMargins m = contentsMargins();
    return height + m.top() + m.bottom();
}

void BaselineRow::setGeometry(const QRect &rect)
{
    // Widths must be settled before stack() runs, as a text's baseline depends on its present
    // width.
    QHBoxLayout::setGeometry(rect);
    const int top = rect.top() + contentsMargins().top();
    const Stack s = stack();
    for (int i = 0; i < count(); ++i) {
        QLayoutItem *item = itemAt(i);
        QWidget *w = item->widget();
        if (!w || item->isEmpty())
            continue;
        const int h = itemHeight(item);
        const QRect across = w->geometry();
        w->setGeometry(across.x(), top + int(std::lround(s.baseline - baselineOf(w, h))), across.width(), h);
    }
}

QSize BaselineRow::sizeHint() const
{
    return {QHBoxLayout::sizeHint().width(), withMargins(stack().height)};
}

QSize BaselineRow::minimumSize() const
{
    return {QHBoxLayout::minimumSize().width(), withMargins(stack().height)};
}

QSize BaselineRow::maximumSize() const
{
    // Hint, minimum and maximum share one height, so the row does not stretch down.
    return {QHBoxLayout::maximumSize().width(), withMargins(stack().height)};
}
