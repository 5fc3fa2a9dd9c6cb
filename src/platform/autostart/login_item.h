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

// XDG autostart: $XDG_CONFIG_HOME/autostart/velmora.desktop. Enabled when the file exists
// and is not marked Hidden=true.
class XdgAutostartLoginItem final : public LoginItem
{
public:
    // executable: the command written into Exec=; empty means this process's own path.
    explicit XdgAutostartLoginItem(QString executable = {});
    [[nodiscard]] static QString defaultPath();

    [[nodiscard]] bool isEnabled() const override;
    Result<> setEnabled(bool enabled) override;

private:
    QString m_executable;
};

// Test double: remembers the state and can be told to fail.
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
