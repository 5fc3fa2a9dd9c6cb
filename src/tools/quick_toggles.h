#pragma once

#include "core/quick_toggle.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>

class Clock;
class ToggleBackend;
class UserNotifier;

// The twelve one-tap system actions. Each runs through its desktop back-end and is offered only
// where that back-end can work (isAvailable); the stored choice of toggles is not touched by
// that. On/off toggles flip at once, await their command and return to the previous state when
// it fails; the screen actions close the panel first and act after a short delay. Keep awake
// is let go when the model goes (the app quits).
class QuickToggles final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kCaptureDelayMs = 350;
    static constexpr qint64 kScreenDelayMs = 200;
    static inline const QString kNotLockedText = QStringLiteral("Screen not locked — no screen locker answered");

    struct Dependencies
    {
        // One back-end per toggle; the model owns them. A toggle without one is unavailable.
        QHash<QuickToggle, ToggleBackend *> backends;
        Clock &clock;
        UserNotifier *notifier = nullptr;
        // Where "Screenshot to Desktop" saves.
        QString desktopDir;
    };
    explicit QuickToggles(Dependencies deps, QObject *parent = nullptr);
    ~QuickToggles() override;

    [[nodiscard]] static QString title(QuickToggle toggle);
    [[nodiscard]] static QString symbol(QuickToggle toggle);
    [[nodiscard]] static QString blurb(QuickToggle toggle);
    // Whether the toggle has an on/off state.
    [[nodiscard]] static bool isSwitch(QuickToggle toggle);

    [[nodiscard]] bool isAvailable(QuickToggle toggle) const;
    // Why an unavailable toggle is not offered, in a few words; empty while it is available.
    [[nodiscard]] QString unavailableReason(QuickToggle toggle) const;
    // The available ones of toggles, in their order (what the dashboard and settings show).
    [[nodiscard]] QList<QuickToggle> availableOf(const QList<QuickToggle> &toggles) const;
    // The published state of an on/off toggle; false for the one-shot ones.
    [[nodiscard]] bool isActive(QuickToggle toggle) const;

    // Carries a toggle out; returns at once. collapse closes the panel (screen actions only).
    void perform(QuickToggle toggle, const std::function<void()> &collapse = {});

    // Lets go of everything held (keep awake) at once.
    void releaseAll();

    // "Screenshot 2026-12-08 at 07.40.12.png" in the Desktop folder.
    [[nodiscard]] QString screenshotPath(const QDateTime &at) const;
    [[nodiscard]] static QString stamp(const QDateTime &at);
    // The line a failure shows: "<title> didn't work", with the cause when it is one the user can
    // act on.
    [[nodiscard]] static QString failureLine(QuickToggle toggle, const QString &detail);

signals:
    void stateChanged(QuickToggle toggle, bool on);
    void availabilityChanged();
    // A toggle did not work; the published state is back where it was. detail is for the log,
    // line is what the user is shown: one short line naming the toggle.
    void failed(QuickToggle toggle, const QString &detail, const QString &line);

private:
    void flip(QuickToggle toggle);
    void runLater(QuickToggle toggle, qint64 delayMs, const QString &target);
    void setState(QuickToggle toggle, bool on);
    void report(QuickToggle toggle, const QString &detail);
    [[nodiscard]] ToggleBackend *backend(QuickToggle toggle) const { return m_deps.backends.value(toggle); }

    Dependencies m_deps;
    QHash<QuickToggle, bool> m_state;
    // Bumped by every tap on an on/off toggle: only the latest tap's failure rolls back, and a
    // start-up read lands only when nobody tapped meanwhile.
    QHash<QuickToggle, quint64> m_generation;
};
