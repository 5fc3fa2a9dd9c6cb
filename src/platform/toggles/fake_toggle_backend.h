#pragma once

#include "platform/toggles/toggle_backend.h"

#include <QStringList>

// A back-end that records what it was asked and answers when the test says so.
class FakeToggleBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    explicit FakeToggleBackend(bool available = true, QObject *parent = nullptr)
        : ToggleBackend(parent)
        , m_available(available)
    { }

    [[nodiscard]] bool isAvailable() const override { return m_available; }
    QString whyUnavailable = QStringLiteral("not on this desktop");
    [[nodiscard]] QString unavailableReason() const override { return whyUnavailable; }
    void setAvailable(bool available)
    {
        m_available = available;
        Q_EMIT availableChanged(available);
    }

    std::optional<bool> initialState;
    void readState(std::function<void(std::optional<bool>)> done) override { done(initialState); }

    // "on", "off", "trigger <target>", "release", in order.
    QStringList calls;
    // When set, calls are answered at once with it; otherwise they wait for answer().
    std::optional<ToggleOutcome> answerAtOnce = ToggleOutcome::ok();

    void setOn(bool on, Done done) override
    {
        calls << (on ? QStringLiteral("on") : QStringLiteral("off"));
        keep(std::move(done));
    }
    void trigger(const QString &target, Done done) override
    {
        calls << (QStringLiteral("trigger ") + target).trimmed();
        keep(std::move(done));
    }
    void release() override { calls << QStringLiteral("release"); }

    [[nodiscard]] int waiting() const { return int(m_waiting.size()); }
    // Answers the oldest waiting call.
    void answer(const ToggleOutcome &outcome)
    {
        if (m_waiting.isEmpty())
            return;
        m_waiting.takeFirst()(outcome);
    }
    void noticeOutside(bool on) { Q_EMIT stateChanged(on); }

private:
    void keep(Done done)
    {
        if (answerAtOnce)
            done(*answerAtOnce);
        else
            m_waiting << std::move(done);
    }
    bool m_available;
    QList<Done> m_waiting;
};
