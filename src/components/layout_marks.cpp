#include "components/layout_marks.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace LayoutMarks {
namespace {

// Adds a part to a widget's list in a property; a part already there costs one look-up.
void notePart(const QPaintDevice *device, const char *property, const QString &part)
{
    // A widget's painter names the widget as its device, also while it is grabbed into a pixmap.
    if (!device || device->devType() != QInternal::Widget)
        return;
    auto *widget = const_cast<QWidget *>(static_cast<const QWidget *>(device));
    QStringList parts = widget->property(property).toStringList();
    if (parts.contains(part))
        return;
    parts.append(part);
    widget->setProperty(property, parts);
}

// Where the figures of a text lie, figures written apart by spaces alone counting as one.
QList<std::pair<qsizetype, qsizetype>> figureRuns(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> runs;
    bool joinable = false; // only spaces since the last figure
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        if (isFigure(QStringView(text).mid(i, end - i))) {
            if (joinable && !runs.isEmpty())
                runs.back().second = end;
            else
                runs.append({i, end});
            joinable = true;
        } else {
            joinable = false;
        }
        i = end;
    }
    return runs;
}

} // namespace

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
    notePart(device, kElided, part);
}

void noteElided(const QPaintDevice *device, const QString &part, const QString &text, const QString &shown)
{
    notePart(device, kElided, part);
    if (device && device->devType() == QInternal::Widget && cutsFigure(text, shown))
        notePart(device, kFigureCut, part + QStringLiteral(" \"") + shown + QLatin1Char('"'));
}

QString elided(const QPaintDevice *device, const QString &text, const QFontMetricsF &fm, Qt::TextElideMode mode,
    double width, const QString &part)
{
    QString shown = fm.elidedText(text, mode, width);
    if (shown != text)
        noteElided(device, part, text, shown);
    return shown;
}

bool isFigure(QStringView token)
{
    // Signs, currencies and a port's colon may stand before the digits.
    static const QString leading = QStringLiteral("([<>~\u2248\u00b1+-\u2212$\u20ac\u00a3\u00a5:#");
    qsizetype i = 0;
    while (i < token.size() && leading.contains(token.at(i)))
        ++i;
    return i < token.size() && token.at(i).isDigit();
}

bool cutsFigure(const QString &text, const QString &shown)
{
    const qsizetype mark = shown.indexOf(QChar(0x2026));
    if (mark < 0 || text.contains(QChar(0x2026)))
        return false;
    // What was kept before and after the ellipsis.
    const QStringView head = QStringView(shown).left(mark);
    const QStringView tail = QStringView(shown).mid(mark + 1);
    qsizetype kept = 0;
    while (kept < head.size() && kept < text.size() && head.at(kept) == text.at(kept))
        ++kept;
    qsizetype keptEnd = 0;
    while (keptEnd < tail.size() && keptEnd < text.size() - kept
        && tail.at(tail.size() - 1 - keptEnd) == text.at(text.size() - 1 - keptEnd))
        ++keptEnd;
    const qsizetype cuts[] = {kept, text.size() - keptEnd};
    for (const auto &[start, end] : figureRuns(text))
        for (const qsizetype at : cuts)
            if (start < at && at < end)
                return true;
    return false;
}

void keepApart(QWidget *widget, int gap)
{
    widget->setProperty(kGap, gap);
}

std::optional<int> gapOf(const QWidget *widget)
{
    const QVariant gap = widget->property(kGap);
    return gap.isValid() ? std::optional<int>(gap.toInt()) : std::nullopt;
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

QStringList figureCuts(const QWidget *widget)
{
    return widget->property(kFigureCut).toStringList();
}

void clearElided(QWidget *widget)
{
    for (const char *property : {kElided, kFigureCut})
        if (widget->property(property).isValid())
            widget->setProperty(property, QVariant());
}

} // namespace LayoutMarks
