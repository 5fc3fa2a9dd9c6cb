#pragma once

#include <QObject>
#include <QString>

// What the collapsed notch shows for the quickTimer activity. A plain holder: the quick and
// custom timers the user starts run as modes of PomodoroModel; a driver, if one is ever added,
// sets the values and the quickTimer activity.
class QuickTimerModel final : public QObject
{
    Q_OBJECT
public:
    enum class Status { idle, running, paused };

    using QObject::QObject;

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] double remaining() const { return m_remaining; }
    [[nodiscard]] double total() const { return m_total; }
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] double progress() const;

    void setStatus(Status status);
    void setRemaining(double seconds);
    void setTotal(double seconds);
    void setLabel(const QString &label);

    // Rounded up to a whole second: "%02d:%02d", or "%d:%02d:%02d" from one hour.
    [[nodiscard]] static QString format(double seconds);

signals:
    void changed();

private:
    Status m_status = Status::idle;
    double m_remaining = 0;
    double m_total = 0;
    QString m_label = QStringLiteral("Timer");
};
