#pragma once

#include "platform/linux_backend.h"

#include "platform/autostart/login_item.h"

#include <QString>

// XDG autostart: $XDG_CONFIG_HOME/autostart/velmora.desktop. Enabled when the file exists
// and is not marked Hidden=true.
class XdgAutostartLoginItem final : public LoginItem
{
public:
    // command: the program written into Exec= (a bare name or an absolute path). Empty means
    // the binary that runs: "velmora" when PATH finds this very binary under that name (as the
    // application menu starts it), else its absolute path.
    explicit XdgAutostartLoginItem(QString command = {});
    [[nodiscard]] static QString defaultPath();

    [[nodiscard]] bool isEnabled() const override;
    Result<> setEnabled(bool enabled) override;

    // An enabled entry whose program no longer exists (a build folder since cleaned, an install
    // moved away) is pointed at the command above; its other lines stay. True when rewritten.
    Result<bool> retargetIfStale();

private:
    [[nodiscard]] QString command() const;
    QString m_command;
};
