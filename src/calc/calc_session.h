#pragma once

#include "calc/calc_history.h"
#include "calc/calc_result.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class DefaultsStore;
class RateProvider;

// The calculator page's state and rules, free of widgets: debounced live evaluation that
// never lets a stale answer overwrite a newer one, keeping results with Return, the previous
// answer ("ans") and the kept list.
class CalcSession final : public QObject
{
    Q_OBJECT
public:
    static constexpr int debounceMs = 120;

    // samples: the history shown when nothing is kept (demo mode, which keeps nothing).
    CalcSession(DefaultsStore &defaults, RateProvider &rates, Clock &clock, CalcHistoryStore::Samples samples = {},
        QObject *parent = nullptr);
    ~CalcSession() override;

    [[nodiscard]] const QString &input() const { return m_input; }
    // A changed line is evaluated 120 ms after the last change.
    void setInput(const QString &text);
    // Keeps the line's result (Return).
    void commit();
    // Drops the pending live evaluation (the page left the screen).
    void cancelPending();
    void clearHistory();

    [[nodiscard]] const std::optional<CalcResult> &result() const { return m_result; }
    [[nodiscard]] std::optional<double> previous() const { return m_previous; }
    [[nodiscard]] const QList<CalcEntry> &history() const { return m_history->entries(); }
    [[nodiscard]] bool isWaiting() const;

    // The large line: the result, "…" while a typed line has none, else empty.
    [[nodiscard]] QString resultText() const;
    // The caption: the error, the detail, the hint on an empty field, else one blank.
    [[nodiscard]] QString detailText() const;
    // "ans = 42" while a previous answer exists, else empty.
    [[nodiscard]] QString answerText() const;

    static inline const QString hint = QStringLiteral("Press Return to keep a result. \"ans\" reuses the last one.");

    // Unicode spaces and tabs at both ends removed; line breaks stay.
    [[nodiscard]] static QString trimBlanks(const QString &text);

signals:
    void inputChanged(const QString &text);
    void resultChanged();
    void previousChanged();
    void historyChanged();

private:
    void evaluateAsync(
        const QString &text, std::optional<double> previous, std::function<void(std::optional<CalcResult>)> done);
    void runScheduled();
    void setResult(std::optional<CalcResult> result);

    RateProvider &m_rates;
    std::unique_ptr<CalcHistoryStore> m_store;
    std::unique_ptr<CalcHistory> m_history;
    ClockTimer *m_debounce = nullptr;
    QString m_input;
    std::optional<CalcResult> m_result;
    std::optional<double> m_previous;
    // Each change of the line starts a new generation; answers of older ones are dropped.
    quint64 m_generation = 0;
    QString m_scheduledText;
    std::optional<double> m_scheduledPrevious;
    bool m_evaluating = false;
};
