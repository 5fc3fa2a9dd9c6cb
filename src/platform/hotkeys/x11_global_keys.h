#pragma once

#include "platform/linux_backend.h"

#include "platform/hotkeys/global_keys.h"

#include <memory>

// Grabs keys on the X root window, on a connection of its own, with every Caps Lock and Num Lock
// variant (a held lock must not disable a shortcut). Follows keyboard-mapping changes. In a
// Wayland session, even on XWayland, it grabs nothing: other apps' keys are out of reach there.
class X11GlobalKeys final : public GlobalKeys
{
    Q_OBJECT
public:
    explicit X11GlobalKeys(QObject *parent = nullptr);
    ~X11GlobalKeys() override;

    [[nodiscard]] bool isSupported() const override;
    [[nodiscard]] QString unsupportedReason() const override;
    int grab(quint32 id, quint32 keysym, quint32 modifiers) override;
    void ungrabAll() override;

private:
    void readEvents();
    void readModifierMapping();

    struct Private;
    std::unique_ptr<Private> d;
};
