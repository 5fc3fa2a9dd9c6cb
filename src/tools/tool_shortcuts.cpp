/*
 * Keeps the user's global shortcuts, stores them as one JSON object and grabs their keys from the
 * system. Loading only fills the table; registerAll() does the grabbing and runs after each
 * change, after a new key mapping and when a suspension ends. It drops all grabs and numbers the
 * shortcuts anew, and m_ids maps a grabbed number back to its target for fire(). Keys held by
 * another client are tried again on a timer until they are free. While suspended, nothing is
 * grabbed.
 */
#include "tools/tool_shortcuts.h"

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "platform/defaults/defaults_store.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <iterator>

// The text under which a target is stored and compared; a target without a tool is written as
// "notch".
QString ShortcutTarget::key() const
{
    return tool ? Tabs::rawValue(*tool) : QStringLiteral("notch");
}

ShortcutTarget ShortcutTarget::fromKey(const QString &key)
{
    // The round trip with key() depends on "notch" not being the raw value of any tab.
    return ShortcutTarget {Tabs::fromRawValue(key)};
}

ToolShortcuts::ToolShortcuts(DefaultsStore &defaults, GlobalKeys &keys, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_keys(keys)
{
    load();
    m_retry.setInterval(retryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &ToolShortcuts::retryRefused);
}

void ToolShortcuts::load()
{
    QJsonValue stored = m_defaults.value(defaultsKey);
    // Nothing stored yet is the normal first start, so it is not logged.
    if (stored.isUndefined())
        return;
    // Tolerate the object kept as JSON text.
    if (stored.isString())
        stored = QJsonDocument::fromJson(stored.toString().toUtf8()).object();
    // Text that doesn't parse to an object has become an empty object by now, so this catches just
    // the other JSON types.
    if (!stored.isObject()) {
        DebugLog::write(QStringLiteral("shortcuts: stored shortcuts are not an object; none loaded"));
        return;
    }
    const QJsonObject object = stored.toObject();
    // Entries are judged one by one, so a bad one doesn't cost the rest. It is not kept in the
    // table, and the next save() therefore drops it from the store.
    for (auto it = object.begin(); it != object.end(); ++it) {
        QString why;
        if (const auto combo = KeyCombo::fromJson(it.value(), &why))
            m_combos.insert(it.key(), *combo);
        else
            DebugLog::write(QStringLiteral("shortcuts: skipped the stored shortcut of %1: %2").arg(it.key(), why));
    }
}

void ToolShortcuts::save()
{
    QJsonObject object;
    for (auto it = m_combos.cbegin(); it != m_combos.cend(); ++it)
        object.insert(it.key(), it.value().toJson());
    m_defaults.setValue(defaultsKey, object);
}

QString ToolShortcuts::unavailableReason() const
{
    return m_keys.unsupportedReason();
}

void ToolShortcuts::installHandler()
{
    // A second connection would make every press fire twice.
    if (m_listening)
        return;
    m_listening = true;
    // A press is handled after the event that brought it, as its own main-thread step.
    connect(&m_keys, &GlobalKeys::pressed, this, &ToolShortcuts::fire, Qt::QueuedConnection);
    // Grabs are made by key code, and a new keyboard mapping can move those, so everything is
    // grabbed afresh.
    connect(&m_keys, &GlobalKeys::mappingChanged, this, &ToolShortcuts::registerAll);
}

void ToolShortcuts::registerAll()
{
    m_keys.ungrabAll();
    m_ids.clear();
    // Changes made while suspended are kept in the table; resume() comes back here to grab them.
    if (m_suspended > 0) {
        m_retry.stop();
        return;
    }
    QSet<QString> failed;
    QSet<QString> refused;
    quint32 id = 1;
    // The number advances for failed grabs too, so it stays equal to the position that idOf()
    // computes. With three shortcuts and the second refused, 1 and 3 are in use and 2 stays free
    // for the retry.
    for (auto it = m_combos.cbegin(); it != m_combos.cend(); ++it, ++id) {
        // Three outcomes: ok, a positive status that is worth a retry, and any other status, which
        // is listed as failed but not tried again.
        const int status = m_keys.grab(id, it->keyCode, it->modifiers);
        if (status == GlobalKeys::ok) {
            m_ids.insert(id, it.key());
            continue;
        }
        failed.insert(it.key());
        // An X error: another client holds the key now, and may let go of it later.
        if (status > 0)
            refused.insert(it.key());
        DebugLog::write([&] {
            return QStringLiteral("shortcuts: couldn't register %1 for %2 (%3)").arg(it->display, it.key()).arg(status);
        });
    }
    DebugLog::write([this] { return QStringLiteral("shortcuts: %1 registered").arg(m_ids.size()); });
    setRefused(std::move(failed), std::move(refused));
}

void ToolShortcuts::retryRefused()
{
    if (m_suspended > 0 || m_refused.isEmpty())
        return;
    // The changes go into copies, because the loop below runs over m_refused and setRefused()
    // replaces it afterwards.
    QSet<QString> failed = m_failed;
    QSet<QString> refused = m_refused;
    for (const QString &key : std::as_const(m_refused)) {
        const auto it = m_combos.constFind(key);
        if (it == m_combos.cend())
            continue;
        const quint32 id = idOf(key);
        if (m_keys.grab(id, it->keyCode, it->modifiers) != GlobalKeys::ok)
            continue;
        m_ids.insert(id, key);
        failed.remove(key);
        refused.remove(key);
        DebugLog::write(
            [&] { return QStringLiteral("shortcuts: %1 for %2 registered on a retry").arg(it->display, key); });
    }
    setRefused(std::move(failed), std::move(refused));
}

quint32 ToolShortcuts::idOf(const QString &key) const
{
    // Valid only for a key that is in the table, and only while the table is the one registerAll()
    // numbered.
    return quint32(std::distance(m_combos.cbegin(), m_combos.constFind(key))) + 1;
}

void ToolShortcuts::setRefused(QSet<QString> failed, QSet<QString> refused)
{
    m_refused = std::move(refused);
    // No timer while nothing is held by another client: idle costs nothing.
    if (m_refused.isEmpty())
        m_retry.stop();
    else if (!m_retry.isActive())
        m_retry.start();
    // The signal goes out only when the set differs, so retries that change nothing stay silent.
    if (failed != m_failed) {
        m_failed = std::move(failed);
        emit failedChanged();
    }
}

void ToolShortcuts::suspend()
{
    // Suspensions nest: only the first one releases the keys, and after two calls it takes two
    // calls of resume() to get them back.
    if (m_suspended++ > 0)
        return;
    m_keys.ungrabAll();
    m_ids.clear();
    m_retry.stop();
    DebugLog::write(QStringLiteral("shortcuts: suspended"));
}

void ToolShortcuts::resume()
{
    // A resume() without a matching suspend() is ignored, so the count can't drop below zero.
    if (m_suspended == 0 || --m_suspended > 0)
        return;
    DebugLog::write(QStringLiteral("shortcuts: resumed"));
    registerAll();
}

std::optional<KeyCombo> ToolShortcuts::combo(const ShortcutTarget &target) const
{
    const auto it = m_combos.constFind(target.key());
    if (it == m_combos.cend())
        return std::nullopt;
    return *it;
}

void ToolShortcuts::set(const std::optional<KeyCombo> &combo, const ShortcutTarget &target)
{
    if (combo)
        m_combos.insert(target.key(), *combo);
    else
        m_combos.remove(target.key());
    // The table is saved and announced before the keys are grabbed, so listeners to
    // combosChanged() still see the failures of the previous registration; failedChanged() follows
    // if they differ.
    save();
    emit combosChanged();
    registerAll();
}

std::optional<QString> ToolShortcuts::owner(const KeyCombo &combo, const ShortcutTarget &except) const
{
    // The target being edited is left out, so entering its own shortcut again is no conflict. The
    // display text plays no part in the comparison.
    const QString skip = except.key();
    for (auto it = m_combos.cbegin(); it != m_combos.cend(); ++it)
        if (it.key() != skip && it->keyCode == combo.keyCode && it->modifiers == combo.modifiers)
            return it.key();
    return std::nullopt;
}

void ToolShortcuts::fire(quint32 id)
{
    // Presses arrive queued, so the grab may have been dropped since; after suspend() the number
    // is no longer found and the press is ignored.
    const auto it = m_ids.constFind(id);
    if (it == m_ids.cend())
        return;
    // A copy, because the handler may change a shortcut, which clears m_ids and with it the entry
    // the iterator points to.
    const QString key = *it;
    DebugLog::write([&] { return QStringLiteral("shortcuts: fired ") + key; });
    if (onFire)
        onFire(ShortcutTarget::fromKey(key));
}
