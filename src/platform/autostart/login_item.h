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
