#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QString>

#include <utility>
#include <vector>

// How far the pointer travels each local day, as the dashboard, the share card and the recaps
// read it. Whether it is measured on the desktop or a demo's figures is the kind the app's root
// makes. Main thread only.
class Mileage : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // One pointer position in root-window device pixels: the straight line from the last counts.
    virtual void record(QPointF devicePixels) = 0;
    // The pointer is at devicePixels after a way of pathDevicePixels (every back-and-forth in
    // it) since the last position; measured on the screen it is on now.
    virtual void recordTravel(QPointF devicePixels, double pathDevicePixels) = 0;
    // Metres today (0 when nothing moved yet today, also just after midnight).
    [[nodiscard]] virtual double metersToday() const = 0;
    // The last n days, today first.
    [[nodiscard]] virtual std::vector<std::pair<QDate, double>> recentDays(int n) const = 0;
    // One entry per local day from..to, oldest first.
    [[nodiscard]] virtual std::vector<std::pair<QDate, double>> meters(
        const QDateTime &from, const QDateTime &to) const = 0;
    // Starts writing pending figures now, off the interface thread (before sleep).
    virtual void saveNow() = 0;
    // Writes pending figures and waits for them, within a deadline (quit, tests).
    virtual void flush() = 0;

    // "1.2 km" from 1000 m, else whole metres and " m".
    [[nodiscard]] static QString format(double meters);

signals:
    void changed();
};
