#pragma once

#include "platform/result.h"

// Whether the app starts when the user logs in.
class LoginItem
{
public:
    virtual ~LoginItem() = default;
    [[nodiscard]] virtual bool isEnabled() const = 0;
    virtual Result<> setEnabled(bool enabled) = 0;
};
