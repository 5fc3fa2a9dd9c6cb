#include "support/time_locale_variables.h"

#include <QtGlobal>

namespace testenv {

namespace {
constexpr const char *kTimeLocaleNames[] = {"LC_ALL", "LC_TIME", "LANG"};
}

TimeLocaleVariables::TimeLocaleVariables(const char *lcAll, const char *lcTime, const char *lang)
{
    const char *values[] = {lcAll, lcTime, lang};
    for (std::size_t i = 0; i < m_before.size(); ++i) {
        const char *name = kTimeLocaleNames[i];
        if (qEnvironmentVariableIsSet(name))
            m_before[i] = qgetenv(name);
        if (values[i]) {
            qputenv(name, values[i]);
            m_described += (m_described.empty() ? "" : " ") + std::string(name) + "=" + values[i];
        } else {
            qunsetenv(name);
        }
    }
    if (m_described.empty())
        m_described = "no locale variable";
}

TimeLocaleVariables::~TimeLocaleVariables()
{
    for (std::size_t i = 0; i < m_before.size(); ++i) {
        if (m_before[i])
            qputenv(kTimeLocaleNames[i], *m_before[i]);
        else
            qunsetenv(kTimeLocaleNames[i]);
    }
}

} // namespace testenv
