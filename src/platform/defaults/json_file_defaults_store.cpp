#include "platform/defaults/json_file_defaults_store.h"

#include "platform/clock/clock.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_jobs.h"
#include "platform/paths/app_paths.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cstdio>

JsonFileDefaultsStore::JsonFileDefaultsStore(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options)
    : m_file(std::move(file))
    , m_clock(options.clock)
    , m_saves(QStringLiteral("com.halvardon.velmora.settings"), [this] { return saveJob(); }, {.saves = &quit})
{
    load();
}

JsonFileDefaultsStore::~JsonFileDefaultsStore()
{
    flush();
}

QString JsonFileDefaultsStore::defaultPath()
{
    return AppPaths::configDir() + QStringLiteral("/defaults.json");
}

void JsonFileDefaultsStore::load()
{
    const QDateTime now = m_clock.now();
    const StoreFile::Read read = m_file->read(now);
    if (read && !*read)
        return;
    QString problem = read ? QString() : read.error();
    if (read) {
        if (std::optional<QJsonObject> object = decode(**read, &problem)) {
            m_object = std::move(*object);
            return;
        }
        // Kept for the user: a later save must not overwrite it. A read-only store leaves it.
        m_file->unusable(now, problem);
    }
    const QString aside = m_file->asidePath();
    const QString message = QStringLiteral("settings: could not read %1 (%2); starting with defaults%3")
                                .arg(m_file->path(), problem,
                                    aside.isEmpty() ? QStringLiteral(", changes will not be saved")
                                                    : QStringLiteral(", the file was kept as ") + aside);
    std::fprintf(stderr, "warning: %s\n", qPrintable(message));
    m_warning = message;
}

QByteArray JsonFileDefaultsStore::encode(const QJsonObject &settings)
{
    return QJsonDocument(settings).toJson(QJsonDocument::Indented);
}

std::optional<QJsonObject> JsonFileDefaultsStore::decode(const QByteArray &bytes, QString *problem)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject())
        return doc.object();
    if (problem)
        *problem = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not a JSON object");
    return std::nullopt;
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
    // A file only read is never written: what changes lasts for the run. One that could be
    // neither read nor moved is tried all the same: its write fails, and the changes it holds
    // stay unsaved and are named at the quit.
    if (!m_file->writes() || m_changes.isEmpty()) {
        m_changes.clear();
        return {};
    }
    auto changes = std::exchange(m_changes, {});
    return SaveJobs::merged<QJsonObject>(
        m_file, m_clock.now(), QJsonObject(), m_object,
        {&encode, [](const QByteArray &bytes) { return decode(bytes); }},
        // Settings another process wrote since stay; only the keys changed here are set again.
        [changes](const QJsonObject &, const QJsonObject &, QJsonObject theirs) {
            for (const auto &[key, change] : changes)
                apply(theirs, key, change);
            return theirs;
        },
        [this, changes](const Result<> &written, const QJsonObject &merged, const QJsonObject &) {
            if (!written) {
                // Tried again with the next save.
                m_changes = changes + m_changes;
                return;
            }
            // What another process saved comes in; what changed here since the save began stays.
            QJsonObject object = merged;
            for (const auto &[key, change] : std::as_const(m_changes))
                apply(object, key, change);
            m_object = std::move(object);
        },
        // A file taken in again within the save: the keys its rounds changed since are set again.
        [](const QJsonObject &before, const QJsonObject &last, QJsonObject theirs) {
            for (const QString &key : before.keys() + last.keys())
                if (const QJsonValue value = last.value(key); before.value(key) != value)
                    apply(theirs, key, [value](const QJsonValue &) { return value; });
            return theirs;
        });
}
