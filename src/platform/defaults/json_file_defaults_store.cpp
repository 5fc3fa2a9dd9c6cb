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
    , m_readOnly(access == Access::readOnly)
{
    load();
}

QString JsonFileDefaultsStore::defaultPath()
{
    return AppPaths::configDir() + QStringLiteral("/defaults.json");
}

void JsonFileDefaultsStore::load()
{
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

void JsonFileDefaultsStore::setValue(const QString &key, const QJsonValue &value)
{
    m_object.insert(key, value);
    save();
}

void JsonFileDefaultsStore::remove(const QString &key)
{
    if (!m_object.contains(key))
        return;
    m_object.remove(key);
    save();
}

QStringList JsonFileDefaultsStore::keys() const
{
    return m_object.keys();
}

void JsonFileDefaultsStore::save()
{
    if (m_readOnly)
        return;
    // Here rather than at load: a read-only store (the demo's) leaves the folder alone.
    if (!m_leftoversRemoved) {
        m_leftoversRemoved = true;
        WholeFile::removeLeftovers(m_path);
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    (void)WholeFile::replace(m_path, QJsonDocument(m_object).toJson(QJsonDocument::Indented));
}
