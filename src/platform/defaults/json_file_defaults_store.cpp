#include "platform/defaults/json_file_defaults_store.h"
#include "platform/files/whole_file.h"

#include "platform/paths/app_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <cstdio>

JsonFileDefaultsStore::JsonFileDefaultsStore(QString path, Access access)
    : m_path(std::move(path))
    , m_shared(m_path, kMaxBytes)
    , m_readOnly(access == Access::readOnly)
    , m_saves(QStringLiteral("com.halvardon.velmora.settings"), [this] { return saveJob(); })
{
    load();
}

QString JsonFileDefaultsStore::defaultPath()
{
    return AppPaths::configDir() + QStringLiteral("/defaults.json");
}

void JsonFileDefaultsStore::load()
{
    m_shared.noteLoading();
    const WholeFile::Read read = WholeFile::read(m_path, kMaxBytes);
    if (read.outcome == WholeFile::Outcome::missing)
        return;
    QString problem = read.error;
    if (read) {
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            m_object = doc.object();
            return;
        }
        problem = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object");
    }
    // Keep the unreadable file for the user; a later save must not overwrite it. A read-only
    // store leaves it where it is.
    if (!m_readOnly) {
        if (const auto aside = WholeFile::keepAside(m_path, QDateTime::currentDateTime()))
            m_keptAside = *aside;
        else
            m_readOnly = true; // could not move it away: never write over it
    }
    const QString message = QStringLiteral("settings: could not read %1 (%2); starting with defaults%3")
                                .arg(m_path, problem,
                                    m_keptAside.isEmpty() ? QStringLiteral(", changes will not be saved")
                                                          : QStringLiteral(", the file was kept as ") + m_keptAside);
    std::fprintf(stderr, "warning: %s\n", qPrintable(message));
    m_warning = message;
}

QJsonValue JsonFileDefaultsStore::value(const QString &key) const
{
    return m_object.value(key);
}

namespace {

void apply(QJsonObject &object, const QString &key, const DefaultsStore::Change &change)
{
    const QJsonValue changed = change(object.value(key));
    if (changed.isUndefined())
        object.remove(key);
    else
        object.insert(key, changed);
}

} // namespace

void JsonFileDefaultsStore::setValue(const QString &key, const QJsonValue &value)
{
    change(
        key, [value](const QJsonValue &) { return value; }, false);
}

void JsonFileDefaultsStore::remove(const QString &key)
{
    if (!m_object.contains(key))
        return;
    change(
        key, [](const QJsonValue &) { return QJsonValue(QJsonValue::Undefined); }, false);
}

void JsonFileDefaultsStore::update(const QString &key, const Change &change)
{
    this->change(key, change, true);
}

void JsonFileDefaultsStore::change(const QString &key, Change change, bool fromStored)
{
    apply(m_object, key, change);
    // A plain value replaces what came before for its key.
    if (!fromStored)
        m_changes.removeIf([&](const std::pair<QString, Change> &c) { return c.first == key; });
    m_changes.append({key, std::move(change)});
    m_saves.request();
}

QStringList JsonFileDefaultsStore::keys() const
{
    return m_object.keys();
}

void JsonFileDefaultsStore::flush()
{
    m_saves.finish();
}

SaveQueue::Job JsonFileDefaultsStore::saveJob()
{
    if (m_readOnly || m_changes.isEmpty()) {
        m_changes.clear();
        return {};
    }
    auto changes = std::exchange(m_changes, {});
    auto merged = std::make_shared<QJsonObject>(m_object);
    // Here rather than at load: a read-only store (the demo's) leaves the folder alone.
    const bool sweep = !std::exchange(m_leftoversRemoved, true);
    SaveQueue::Job job;
    job.write = [this, sweep, changes, merged] {
        if (sweep)
            WholeFile::removeLeftovers(m_path);
        return m_shared.save([&](const std::optional<QByteArray> &fresh) {
            // Settings another process wrote since stay; only the keys changed here are set again.
            if (fresh) {
                QJsonParseError error {};
                const QJsonDocument doc = QJsonDocument::fromJson(*fresh, &error);
                if (error.error == QJsonParseError::NoError && doc.isObject()) {
                    *merged = doc.object();
                    for (const auto &[key, change] : std::as_const(changes))
                        apply(*merged, key, change);
                }
            }
            return QJsonDocument(*merged).toJson(QJsonDocument::Indented);
        });
    };
    job.done = [this, changes, merged](const Result<> &written) {
        if (!written) {
            // Tried again with the next save.
            m_changes = changes + m_changes;
            return;
        }
        // What another process saved comes in; what changed here since the save began stays.
        QJsonObject object = *merged;
        for (const auto &[key, change] : std::as_const(m_changes))
            apply(object, key, change);
        m_object = std::move(object);
    };
    return job;
}
