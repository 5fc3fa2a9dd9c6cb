#include "platform/defaults/defaults_store.h"

#include <QJsonArray>

#include <cmath>

void DefaultsStore::update(const QString &key, const Change &change)
{
    const QJsonValue changed = change(value(key));
    if (changed.isUndefined())
        remove(key);
    else
        setValue(key, changed);
}

bool DefaultsStore::boolValue(const QString &key, bool fallback) const
{
    const QJsonValue v = value(key);
    return v.isBool() ? v.toBool() : fallback;
}

double DefaultsStore::doubleValue(const QString &key, double fallback) const
{
    const QJsonValue v = value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

qint64 DefaultsStore::intValue(const QString &key, qint64 fallback) const
{
    const QJsonValue v = value(key);
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
        return fallback;
    return static_cast<qint64>(d);
}

QString DefaultsStore::stringValue(const QString &key, const QString &fallback) const
{
    const QJsonValue v = value(key);
    return v.isString() ? v.toString() : fallback;
}

std::optional<QStringList> DefaultsStore::stringList(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    const QJsonArray array = v.toArray();
    out.reserve(array.size());
    for (const QJsonValue &item : array) {
        if (!item.isString())
            return std::nullopt;
        out << item.toString();
    }
    return out;
}
