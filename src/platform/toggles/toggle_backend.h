#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// How one carried-out toggle ended. A cancelled interactive capture is not a failure.
struct ToggleOutcome
{
    enum class Kind { done, cancelled, failed };
    Kind kind = Kind::done;
    QString detail; // what went wrong, for the log

    [[nodiscard]] static ToggleOutcome ok() { return {}; }
    [[nodiscard]] static ToggleOutcome cancelled() { return {Kind::cancelled, {}}; }
    [[nodiscard]] static ToggleOutcome failed(QString detail) { return {Kind::failed, std::move(detail)}; }
    [[nodiscard]] bool isFailure() const { return kind == Kind::failed; }
};

// What carries out one quick toggle on this desktop. A back-end that cannot work here (no tool,
// no service, no setting) says so through isAvailable, and the toggle is not offered.
// Every call returns at once; done runs later on the caller's thread, exactly once.
class ToggleBackend : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const ToggleOutcome &)>;
    using QObject::QObject;

    [[nodiscard]] virtual bool isAvailable() const = 0;
    // Why the toggle is not offered here, in a few words ("needs wpctl or pactl"); what the
    // settings show beside it while isAvailable() is false.
    [[nodiscard]] virtual QString unavailableReason() const { return QStringLiteral("not on this desktop"); }

    // On/off back-ends: the desktop's current state, when it can be read.
    virtual void readState(std::function<void(std::optional<bool> on)> done) { done(std::nullopt); }
    virtual void setOn(bool on, Done done)
    {
        Q_UNUSED(on);
        done(ToggleOutcome::failed(QStringLiteral("not an on/off toggle")));
    }

    // One-shot back-ends. target is the file a capture is saved to, empty for the others.
    virtual void trigger(const QString &target, Done done)
    {
        Q_UNUSED(target);
        done(ToggleOutcome::failed(QStringLiteral("not a one-shot toggle")));
    }

    // Lets go of whatever is held, at once (the app quits).
    virtual void release() { }

signals:
    void availableChanged(bool available);
    // The state changed outside the app (only back-ends that can notice it).
    void stateChanged(bool on);
};
