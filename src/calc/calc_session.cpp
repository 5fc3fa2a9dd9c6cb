#include "calc/calc_session.h"

#include "calc/calc_engine.h"
#include "calc/rates.h"
#include "platform/clock/clock.h"

#include <QPointer>

CalcSession::CalcSession(
    DefaultsStore &defaults, RateProvider &rates, Clock &clock, CalcHistoryStore::Samples samples, QObject *parent)
    : QObject(parent)
    , m_rates(rates)
    , m_store(std::make_unique<CalcHistoryStore>(defaults, clock, std::move(samples)))
    , m_history(std::make_unique<CalcHistory>(*m_store, clock))
    , m_debounce(clock.createTimer(this))
{
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounceMs);
    connect(m_debounce, &ClockTimer::timeout, this, &CalcSession::runScheduled);
}

CalcSession::~CalcSession() = default;

QString CalcSession::trimBlanks(const QString &text)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

void CalcSession::setInput(const QString &text)
{
    if (text == m_input)
        return;
    m_input = text;
    emit inputChanged(m_input);
    cancelPending();
    m_scheduledText = text;
    m_scheduledPrevious = m_previous;
    m_debounce->start();
}

void CalcSession::cancelPending()
{
    ++m_generation;
    m_debounce->stop();
    m_evaluating = false;
}

bool CalcSession::isWaiting() const
{
    return m_debounce->isActive() || m_evaluating;
}

void CalcSession::runScheduled()
{
    const quint64 generation = m_generation;
    m_evaluating = true;
    evaluateAsync(m_scheduledText, m_scheduledPrevious, [this, generation](std::optional<CalcResult> result) {
        if (generation != m_generation)
            return;
        m_evaluating = false;
        setResult(std::move(result));
    });
}

void CalcSession::commit()
{
    cancelPending();
    const QString line = trimBlanks(m_input);
    if (line.isEmpty())
        return;
    evaluateAsync(line, m_previous, [this, line](std::optional<CalcResult> result) {
        // The user may have typed on while the answer was on its way: the entry is still
        // kept, but a newer line and its result are left alone.
        const bool lineStillShown = trimBlanks(m_input) == line;
        if (!result || result->isError()) {
            if (lineStillShown)
                setResult(std::move(result));
            return;
        }
        m_history->add(line, result->display);
        emit historyChanged();
        if (m_previous != result->value) {
            m_previous = result->value;
            emit previousChanged();
        }
        if (lineStillShown) {
            setInput(QString());
            setResult(std::nullopt);
        }
    });
}

void CalcSession::clearHistory()
{
    m_history->clear();
    emit historyChanged();
}

void CalcSession::evaluateAsync(
    const QString &text, std::optional<double> previous, std::function<void(std::optional<CalcResult>)> done)
{
    CalcEngine::Stage stage = CalcEngine::begin(text, previous);
    if (std::holds_alternative<std::monostate>(stage)) {
        done(std::nullopt);
        return;
    }
    if (auto *result = std::get_if<CalcResult>(&stage)) {
        done(std::move(*result));
        return;
    }
    const auto query = std::get<CalcEngine::CurrencyQuery>(stage);
    QPointer<CalcSession> guard(this);
    m_rates.rate(query.from, query.to, [guard, query, done = std::move(done)](std::optional<ExchangeRate> rate) {
        if (guard)
            done(CalcEngine::currencyResult(query, rate));
    });
}

void CalcSession::setResult(std::optional<CalcResult> result)
{
    if (result == m_result)
        return;
    m_result = std::move(result);
    emit resultChanged();
}

QString CalcSession::resultText() const
{
    if (m_result)
        return m_result->display;
    return trimBlanks(m_input).isEmpty() ? QString() : QStringLiteral("…");
}

QString CalcSession::detailText() const
{
    if (m_result && m_result->isError())
        return m_result->display;
    if (m_result && m_result->detail)
        return *m_result->detail;
    if (m_input.isEmpty())
        return hint;
    return QStringLiteral(" ");
}

QString CalcSession::answerText() const
{
    return m_previous ? QStringLiteral("ans = ") + CalcEngine::format(*m_previous, 6) : QString();
}
