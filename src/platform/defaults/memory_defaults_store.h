#pragma once

#include "platform/defaults/defaults_store.h"

#include <QJsonObject>
#include <QList>
#include <QPair>

// In-memory store for tests: records every write so a test can count them.
class MemoryDefaultsStore final : public DefaultsStore
{
public:
    MemoryDefaultsStore() = default;
    explicit MemoryDefaultsStore(QJsonObject initial)
        : m_object(std::move(initial))
    { }

    [[nodiscard]] QJsonValue value(const QString &key) const override { return m_object.value(key); }
    void setValue(const QString &key, const QJsonValue &value) override
    {
        m_object.insert(key, value);
        m_writes.append({key, value});
    }
    void remove(const QString &key) override
    {
        m_object.remove(key);
        m_writes.append({key, QJsonValue(QJsonValue::Undefined)});
    }
    [[nodiscard]] QStringList keys() const override { return m_object.keys(); }

    [[nodiscard]] const QList<QPair<QString, QJsonValue>> &writes() const { return m_writes; }
    [[nodiscard]] int writeCount(const QString &key) const
    {
        int n = 0;
        for (const auto &w : m_writes)
            n += w.first == key ? 1 : 0;
        return n;
    }
    void clearWrites() { m_writes.clear(); }
    [[nodiscard]] const QJsonObject &object() const { return m_object; }

private:
    QJsonObject m_object;
    QList<QPair<QString, QJsonValue>> m_writes;
};
