#pragma once

#include "insights/card_canvas.h"

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The day's pointer distance as a 1200 x 675 share card, and its PNG files.
namespace MileageCard {

inline constexpr int kWidth = 1200;
inline constexpr int kHeight = 675;

// The last days' figures, today first, as Mileage::recentDays gives them.
using Week = std::vector<std::pair<QDate, double>>;

// The chart's bars, oldest left, today right, top-left origin; none when fewer than two days
// or nothing moved.
[[nodiscard]] QList<QRectF> bars(const Week &week);
[[nodiscard]] QImage make(double meters, const QDateTime &date, const Week &week);
// Into Downloads through save, as "Velmora cursor <yyyy-MM-dd>[ n].png"; never over a file.
[[nodiscard]] std::optional<QString> saveToDownloads(
    double meters, const Week &week, const CardFiles::Saver &save, const QDateTime &now);
// "Velmora cursor <distance>.png" in the private temporary folder, replacing an earlier copy.
[[nodiscard]] std::optional<QString> writeTemporaryFile(double meters, const Week &week, const QDateTime &now);
[[nodiscard]] QString downloadsBaseName(const QDateTime &now);

} // namespace MileageCard
