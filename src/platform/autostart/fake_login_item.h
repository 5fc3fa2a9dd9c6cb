#pragma once

#include "platform/autostart/login_item.h"

// Remembers the state and can be told to fail.
class FakeLoginItem final : public LoginItem
{
public:
    [[nodiscard]] bool isEnabled() const override { return m_enabled; }
    Result<> setEnabled(bool enabled) override
    {
        ++calls;
        if (!failWith.isEmpty())
            return Result<>::failure(failWith);
        m_enabled = enabled;
        return {};
    }
    void setState(bool enabled) { m_enabled = enabled; }
    QString failWith;
    int calls = 0;

private:
    bool m_enabled = false;
};
