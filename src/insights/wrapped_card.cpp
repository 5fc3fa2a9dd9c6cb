#include "insights/wrapped_card.h"

#include "insights/card_canvas.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace WrappedCard {

namespace {

constexpr double W = kWidth;
constexpr double H = kHeight;
const QColor kText = QColor::fromRgbF(0.98f, 0.98f, 0.98f);
const QColor kAccent = QColor::fromRgbF(1.0f, 0.72f, 0.2f);
const QColor kMuted = QColor::fromRgbF(0.72f, 0.74f, 0.82f);
const QColor kViolet = QColor::fromRgbF(0.62f, 0.52f, 1.0f);

QFont cardFont(double size, QFont::Weight weight, double kern)
{
    return CardCanvas::font(size, weight, kern);
}

QColor blend(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
        static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
        static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

double paragraphHeight(const QString &s, const QFont &f, double width)
{
    return QFontMetricsF(f).boundingRect(QRectF(0, 0, width, 400), Qt::AlignHCenter | Qt::TextWordWrap, s).height();
}

} // namespace

QString tokens(qint64 n)
{
    if (n <= 999)
        return QString::number(n);
    if (n > 999'999'999)
        return QString::asprintf("%.2fB", static_cast<double>(n) / 1e9);
    if (n > 999'999)
        return QString::asprintf("%.1fM", static_cast<double>(n) / 1e6);
    return QString::asprintf("%.0fk", static_cast<double>(n) / 1e3);
}

QList<Tile> tiles(const WrappedSummary &s, const WrappedCardOptions &o)
{
    QList<Tile> out;
    out.append({s.focusHoursText(), QStringLiteral("Focus time")});
    out.append({QString::number(s.focusBlocks),
        s.focusBlocks == 1 ? QStringLiteral("Pomodoro block") : QStringLiteral("Pomodoro blocks")});
    out.append({s.cursorText(), QStringLiteral("Cursor distance")});
    out.append({QString::number(s.meetingsJoined),
        s.meetingsJoined == 1 ? QStringLiteral("Meeting joined") : QStringLiteral("Meetings joined")});
    if (o.showTopApp && s.topApp) {
        const double h = s.topApp->second;
        out.append({s.topApp->first,
            h >= 1 ? QString::asprintf("Top app · %.0f h", h) : QString::asprintf("Top app · %.0f min", h * 60)});
    }
    if (o.showAITokens && s.aiTokens >= 1)
        out.append({tokens(s.aiTokens), QStringLiteral("AI agent tokens")});
    if (o.showTopProject && s.topProject)
        out.append({s.topProject->first, QStringLiteral("Top project")});
    return out.mid(0, 8);
}

double headlineDepth(const WrappedSummary &s)
{
    double d = 372 + paragraphHeight(s.highlight(), cardFont(50, QFont::Bold, -1.0), 920);
    if (s.mostFocusedDay)
        d += 14 + paragraphHeight(s.cursorMilestone(), cardFont(32, QFont::Medium, -0.4), 880);
    return d;
}

QList<QRect> tileRects(int count, double depth)
{
    const int rows = (count + 1) / 2;
    const double grid = rows * kTileHeight + (rows - 1) * 18;
    const double top = depth + 50;
    const double free = (1200 - top - grid) / 2;
    const double gridTop = free >= 0 ? top + free : top;
    QList<QRect> out;
    for (int i = 0; i < count; ++i) {
        const int k = i / 2;
        const double x = i % 2 == 0 ? 80 : 549;
        out.append(QRectF(x, gridTop + k * (kTileHeight + 18), kTileWidth, kTileHeight).toRect());
    }
    return out;
}

QImage make(const WrappedSummary &s, const WrappedCardOptions &o)
{
    CardCanvas cv(kWidth, kHeight);
    cv.background(72, QColor::fromRgbF(0.04f, 0.05f, 0.14f), QColor::fromRgbF(0.11f, 0.10f, 0.32f),
        QColor::fromRgbF(0.03f, 0.04f, 0.12f));
    cv.glow({820, 1120}, 620, QColor::fromRgbF(0.42f, 0.36f, 0.95f, 0.5f));
    cv.glow({160, 260}, 520, QColor::fromRgbF(1.0f, 0.62f, 0.1f, 0.2f));

    cv.brand(1210, 64, kText);

    cv.centred(s.rangeText().toUpper(), cardFont(26, QFont::DemiBold, 2.4), kAccent, 1136);
    cv.centred(s.title(), cardFont(92, QFont::Black, -3.0), kText, 1032);

    const QFont headFont = cardFont(50, QFont::Bold, -1.0);
    const QString head = s.highlight();
    const double h = paragraphHeight(head, headFont, 920);
    cv.paragraph(head, headFont, blend(kViolet, kText, 0.35), QRectF(80, 372, 920, h));
    double d = 372 + h;
    if (s.mostFocusedDay) {
        const QFont second = cardFont(32, QFont::Medium, -0.4);
        const double h2 = paragraphHeight(s.cursorMilestone(), second, 880);
        cv.paragraph(s.cursorMilestone(), second, kMuted, QRectF(100, d + 14, 880, h2));
        d += 14 + h2;
    }

    const QList<Tile> list = tiles(s, o);
    const QList<QRect> rects = tileRects(static_cast<int>(list.size()), d);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QRectF r = rects.at(i);
        QPainterPath tile;
        tile.addRoundedRect(r, 28, 28);
        cv.shapes().fillPath(tile, QColor(255, 255, 255, qRound(0.07 * 255)));
        QFont vf = cardFont(26, QFont::Bold, 0);
        for (int size = 48; size >= 28; size -= 2) {
            const QFont f = cardFont(size, QFont::Bold, -0.03 * size);
            if (QFontMetricsF(f).horizontalAdvance(list.at(i).value) <= 395) {
                vf = f;
                break;
            }
        }
        const double yUp = H - r.bottom();
        cv.text(list.at(i).value, vf, kText, r.x() + 28, yUp + 54);
        cv.text(list.at(i).label, cardFont(23, QFont::Medium, -0.2), kMuted, r.x() + 28, yUp + 24);
    }

    if (s.partialSince)
        cv.centred(
            QStringLiteral("Tracking since ") + QLocale().toString(s.partialSince->date(), QStringLiteral("MMM d")),
            cardFont(22, QFont::Medium, 0), QColor(255, 255, 255, qRound(0.45 * 255)), 108);
    cv.centred(CardCanvas::kDomain, cardFont(32, QFont::Bold, -0.3), kAccent, 58);
    return cv.finish();
}

std::optional<QByteArray> png(const QImage &image)
{
    return CardFiles::png(image);
}

QString safeName(const QString &text)
{
    return CardFiles::safeName(text);
}

QString baseName(const WrappedSummary &summary)
{
    return QStringLiteral("Velmora Wrapped ") + safeName(summary.rangeText());
}

std::optional<QString> saveToDownloads(const QImage &image, const WrappedSummary &summary, const CardFiles::Saver &save)
{
    const auto data = png(image);
    if (!data || !save)
        return std::nullopt;
    return save(*data, baseName(summary));
}

std::optional<QString> temporaryFile(const QImage &image, const WrappedSummary &summary)
{
    const auto data = png(image);
    if (!data)
        return std::nullopt;
    return CardFiles::writePrivate(*data, baseName(summary) + QStringLiteral(".png"));
}

} // namespace WrappedCard
