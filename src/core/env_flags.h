#pragma once

#include <QByteArray>
#include <QString>

namespace EnvFlags {

// An environment flag takes effect only on the exact value "1".
[[nodiscard]] inline bool isSet(const char *name)
{
    return qgetenv(name) == QByteArrayLiteral("1");
}

// The variable's value when present (possibly empty), else nothing.
[[nodiscard]] inline std::optional<QString> value(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace EnvFlags
