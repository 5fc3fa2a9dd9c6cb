/*
 * Draws the shareable mileage card and hands it on as a PNG. make() paints the background, glows,
 * texts and week chart on a CardCanvas, with bars() working out the chart's rectangles.
 * saveToDownloads() and writeTemporaryFile() both encode that image through pngData() and differ
 * only in where the bytes go.
 */
#include "insights/mileage_card.h"

#include "insights/card_canvas.h"
#include "insights/mileage.h"

#include <QLocale>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace MileageCard {

namespace {

constexpr double W = kWidth;
constexpr double H = kHeight;
const QColor kInk = QColor::fromRgbF(0.98f, 0.98f, 0.98f);
const QColor kAccent = QColor::fromRgbF(1.0f, 0.70f, 0.13f);
const QColor kMuted = QColor::fromRgbF(0.74f, 0.76f, 0.84f);
const QColor kPastBar = QColor::fromRgbF(1, 1, 1, 0.22f);
const QColor kLabel = QColor::fromRgbF(1, 1, 1, 0.45f);
constexpr double kBarWidth = 26;
constexpr double kBarGap = 12;
constexpr double kBarBottomUp = 130;
constexpr double kBarMax = 90;
constexpr double kBarMin = 4;

QFont font(double size, QFont::Weight weight, double kern)
{
    return CardCanvas::font(size, weight, kern);
}

std::optional<QByteArray> pngData(double meters, const Week &week, const QDateTime &now)
{
    return CardFiles::png(make(meters, now, week));
}

} // namespace

QList<QRectF> bars(const Week &week)
{
    std::vector<double> values;
    // The week arrives with today first; reading it backwards puts the oldest day on the left and
    // today last, which make() relies on for its colour.
    for (auto it = week.rbegin(); it != week.rend(); ++it)
        values.push_back(std::isfinite(it->second) ? std::max(0.0, it->second) : 0.0);
    const double peak = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    // One day, or a week without movement, has no chart; this also keeps the division by peak
    // below from dividing by zero.
    if (values.size() < 2 || peak <= 0)
        return {};
    const auto n = static_cast<double>(values.size());
    // Centres the row: seven bars take 7 * 26 + 6 * 12 = 254 across.
    double x = (W - (n * kBarWidth + (n - 1) * kBarGap)) / 2;
    QList<QRectF> out;
    for (double v : values) {
        // The highest day gets 90, and a quarter of it 22.5; a day with nothing still shows a stub
        // of 4.
        const double h = std::max(v / peak * kBarMax, kBarMin);
        // Rectangles are measured from the top, so the shared bottom edge, 130 above the card's
        // lower edge, is subtracted from H.
        out.append(QRectF(x, H - kBarBottomUp - h, kBarWidth, h));
        x += kBarWidth + kBarGap;
    }
    return out;
}

QImage make(double meters, const QDateTime &date, const Week &week)
{
    CardCanvas cv(kWidth, kHeight);
    cv.background(70, QColor::fromRgbF(0.04f, 0.05f, 0.14f), QColor::fromRgbF(0.10f, 0.11f, 0.32f),
        QColor::fromRgbF(0.03f, 0.04f, 0.12f));
    cv.glow({900, 560}, 520, QColor::fromRgbF(0.42f, 0.36f, 0.95f, 0.45f));
    cv.glow({140, 120}, 420, QColor::fromRgbF(1.0f, 0.62f, 0.10f, 0.18f));

    cv.brand(568, 62, kInk);

    cv.centred(QLocale().toString(date.date(), QStringLiteral("dddd, d MMMM")).toUpper(),
        font(24, QFont::DemiBold, 2.4), kAccent, 500);
    cv.centred(QStringLiteral("My cursor travelled"), font(40, QFont::Medium, -0.6), kMuted, 424);
    cv.centred(Mileage::format(meters), font(150, QFont::ExtraBold, -6), kInk, 250);

    const QList<QRectF> chart = bars(week);
    for (qsizetype i = 0; i < chart.size(); ++i) {
        QPainterPath bar;
        bar.addRoundedRect(chart.at(i), kBarWidth / 2, kBarWidth / 2);
        cv.shapes().fillPath(bar, i + 1 == chart.size() ? kAccent : kPastBar);
    }
    // The caption goes with the bars, so a card without a chart has no stray label.
    if (!chart.isEmpty())
        cv.centred(QStringLiteral("LAST 7 DAYS"), font(17, QFont::DemiBold, 2), kLabel, 96);

    cv.centred(CardCanvas::kDomain, font(26, QFont::Bold, -0.3), kAccent, 46);
    return cv.finish();
}

QString downloadsBaseName(const QDateTime &now)
{
    return QStringLiteral("Velmora cursor ") + now.date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> saveToDownloads(
    double meters, const Week &week, const CardFiles::Saver &save, const QDateTime &now)
{
    const auto data = pngData(meters, week, now);
    // An empty Saver is allowed and means nothing is kept; calling it would throw.
    if (!data || !save)
        return std::nullopt;
    return save(*data, downloadsBaseName(now));
}

std::optional<QString> writeTemporaryFile(double meters, const Week &week, const QDateTime &now)
{
    const auto data = pngData(meters, week, now);
    if (!data)
        return std::nullopt;
    // The distance is part of the name, as in "Velmora cursor 412 m.png", so cards that show the
    // same figure share one file.
    return CardFiles::writePrivate(
        *data, QStringLiteral("Velmora cursor ") + Mileage::format(meters) + QStringLiteral(".png"));
}

} // namespace MileageCard
