// Draws the recap card of each period and the mileage card (sample figures) and encodes them as
// PNG, n times each, and prints the median draw and encode times. Usage: wrapped_card_bench [runs]
#include "insights/card_canvas.h"
#include "insights/mileage_card.h"
#include "insights/wrapped_card.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    WrappedSummary::Sources sample;
    sample.periodHistory = [](WrappedPeriod period, const QDateTime &start) {
        const qint64 blocks = WrappedPeriods::isMonth(period) ? 64 : 17;
        return WrappedSummary::PeriodHistory {blocks, blocks * 25, WrappedPeriods::isMonth(period) ? 23 : 6, 86'000'000,
            {{start.date().addDays(1), 150}}};
    };
    sample.cursorMeters = [](const QDateTime &from, const QDateTime &to) {
        std::vector<std::pair<QDate, double>> out;
        for (QDate d = from.date(); d <= to.date(); d = d.addDays(1))
            out.emplace_back(d, 480);
        return out;
    };
    sample.screenTime = [](const QDateTime &, const QDateTime &) {
        return std::vector<std::pair<QString, double>> {{QStringLiteral("Text Editor"), 40000}};
    };
    sample.topProject = [](const QDateTime &, const QDateTime &) {
        return std::optional<std::pair<QString, qint64>>({QStringLiteral("velmora"), 1200000});
    };
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("Recap card 1080x1350, median of %d runs:\n", runs);
    for (WrappedPeriod period : WrappedPeriods::all) {
        const WrappedSummary s = WrappedSummary::make(period, QDateTime::currentDateTime(), sample);
        std::vector<double> draw;
        std::vector<double> encode;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const QImage card = WrappedCard::make(s, {true, true, true});
            draw.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            t.restart();
            const auto png = WrappedCard::png(card);
            encode.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            if (!png)
                return 1;
        }
        std::printf("  %-10s draw %.1f ms, PNG %.1f ms\n", qPrintable(WrappedPeriods::rawValue(period)), median(draw),
            median(encode));
    }
    MileageCard::Week week;
    for (int i = 0; i < 7; ++i)
        week.emplace_back(QDate::currentDate().addDays(-i), 300.0 + 90 * i);
    std::vector<double> draw;
    std::vector<double> encode;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QImage card = MileageCard::make(1234, QDateTime::currentDateTime(), week);
        draw.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        t.restart();
        if (!CardFiles::png(card))
            return 1;
        encode.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "Mileage card 1200x675, median of %d runs:\n  draw %.1f ms, PNG %.1f ms\n", runs, median(draw), median(encode));
    return 0;
}
