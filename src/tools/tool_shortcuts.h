#pragma once

#include "core/tab.h"
#include "tools/key_combo.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class DefaultsStore;
class GlobalKeys;

// What a shortcut opens: a tool, or the notch itself when `tool` is empty.
struct ShortcutTarget
{
    std::optional<Tab> tool;

    bool operator==(const ShortcutTarget &) const = default;

    [[nodiscard]] static ShortcutTarget notch() { return {}; }
    // The stored form: the tool's raw value, or "notch".
    [[nodiscard]] QString key() const;
    // A key that names no tool (a removed one, say) is the notch.
    [[nodiscard]] static ShortcutTarget fromKey(const QString &key);
};

// The user's global shortcuts: one combination per target, stored under "toolShortcuts" as a JSON
// object of target key to combination, grabbed system-wide, and handed to `onFire` when pressed.
// Everything runs on the main thread.
class ToolShortcuts final : public QObject
{
    Q_OBJECT
public:
    static inline const QString defaultsKey = QStringLiteral("toolShortcuts");

    // Reads the stored shortcuts member by member: a bad member is skipped with one debug line.
    ToolShortcuts(DefaultsStore &defaults, GlobalKeys &keys, QObject *parent = nullptr);

    // Target key to combination.
    [[nodiscard]] const QMap<QString, KeyCombo> &combos() const { return m_combos; }
    // Target keys whose combination could not be grabbed in the last pass (all of them where the
    // session allows no grabs).
    [[nodiscard]] const QSet<QString> &failed() const { return m_failed; }
    // Whether some combination is held by another client: while so, it is tried again every
    // retryInterval and when the panel opens.
    [[nodiscard]] bool isRetrying() const { return m_retry.isActive(); }
    static constexpr int retryIntervalMs = 3000;
    // Empty when shortcuts can work; otherwise why none can (a Wayland session), for the settings page.
    [[nodiscard]] QString unavailableReason() const;

    std::function<void(const ShortcutTarget &)> onFire;

    // Starts listening for presses (once; later calls do nothing).
    void installHandler();
    // Drops every grab and grabs the current combinations again, renumbering them from 1. While
    // suspended it grabs nothing; resume() does.
    void registerAll();
    // Lets go of every grab until the matching resume(), so a recorder sees the app's own keys;
    // calls nest.
    void suspend();
    void resume();
    // Tries again the combinations another client held, keeping the grabs that work; the note of
    // each one taken now clears.
    void retryRefused();
    [[nodiscard]] std::optional<KeyCombo> combo(const ShortcutTarget &target) const;
    // Stores the combination (none removes it), saves all of them and registers them again.
    void set(const std::optional<KeyCombo> &combo, const ShortcutTarget &target);
    // The key of another target holding the same key and modifiers (the text is not compared).
    [[nodiscard]] std::optional<QString> owner(const KeyCombo &combo, const ShortcutTarget &except) const;
    // A press of the grab registered under id in the current pass; an unknown id does nothing.
    void fire(quint32 id);

signals:
    void combosChanged();
    void failedChanged();

private:
    void load();
    void save();
    // The id a target's grab has in a pass: its place among the combinations, from 1.
    [[nodiscard]] quint32 idOf(const QString &key) const;
    void setRefused(QSet<QString> failed, QSet<QString> refused);

    DefaultsStore &m_defaults;
    GlobalKeys &m_keys;
    QMap<QString, KeyCombo> m_combos;
    QSet<QString> m_failed;
    // Of the failed, those another client held (worth another try); not keys the keyboard lacks.
    QSet<QString> m_refused;
    QTimer m_retry;
    QHash<quint32, QString> m_ids;
    bool m_listening = false;
    int m_suspended = 0;
};
