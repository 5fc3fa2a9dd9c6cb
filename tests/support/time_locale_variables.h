#pragma once

#include <QByteArray>

#include <array>
#include <optional>
#include <string>

namespace testenv {

// LC_ALL, LC_TIME and LANG as a user's session sets them (nullptr: unset), until it goes out of
// scope: the variables the C library reads to choose how times are written.
class TimeLocaleVariables final
{
public:
    TimeLocaleVariables(const char *lcAll, const char *lcTime, const char *lang);
    ~TimeLocaleVariables();
    TimeLocaleVariables(const TimeLocaleVariables &) = delete;
    TimeLocaleVariables &operator=(const TimeLocaleVariables &) = delete;
    // "LC_TIME=de_DE.UTF-8 LANG=en_US.UTF-8", for a failure's message.
    [[nodiscard]] const std::string &described() const { return m_described; }

private:
    std::array<std::optional<QByteArray>, 3> m_before;
    std::string m_described;
};

} // namespace testenv
