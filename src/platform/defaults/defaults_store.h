#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>

// The app's key/value preferences. Values keep their JSON type, so a reader can tell a
// stored value of the wrong type from a missing one and fall back to its default.
class DefaultsStore
{
public:
    virtual ~DefaultsStore() = default;

    // An undefined QJsonValue when the key is missing.
    [[nodiscard]] virtual QJsonValue value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QJsonValue &value) = 0;
    virtual void remove(const QString &key) = 0;
    [[nodiscard]] virtual QStringList keys() const = 0;
    // A change made from the value as stored: a store that other processes write too applies it
    // again, at its save, to the value it finds then. An undefined result removes the key. The
    // save may run on another thread: a change works only on what it captured by value.
    using Change = std::function<QJsonValue(const QJsonValue &stored)>;
    virtual void update(const QString &key, const Change &change);
    // Writes what is not saved yet before it returns, within a deadline (quitting, tests).
    virtual void flush() { }

    [[nodiscard]] bool contains(const QString &key) const { return !value(key).isUndefined(); }

    // Typed readers: the fallback when the key is missing or holds another JSON type.
    [[nodiscard]] bool boolValue(const QString &key, bool fallback) const;
    [[nodiscard]] double doubleValue(const QString &key, double fallback) const;
    // Integers are stored as JSON numbers; a number with a fraction is not an integer.
    [[nodiscard]] qint64 intValue(const QString &key, qint64 fallback) const;
    [[nodiscard]] QString stringValue(const QString &key, const QString &fallback = {}) const;
    // Nothing when the value is missing or not an array made only of strings.
    [[nodiscard]] std::optional<QStringList> stringList(const QString &key) const;
};
