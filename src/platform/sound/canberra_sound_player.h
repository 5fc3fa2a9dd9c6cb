#pragma once

#include "platform/sound/sound_player.h"

#include <QByteArray>

struct ca_context;

// Event sounds of the freedesktop sound theme through libcanberra. The app's own sound names
// map to theme events; an unknown name is passed on as an event id.
class CanberraSoundPlayer final : public SoundPlayer
{
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer &) = delete;
    CanberraSoundPlayer &operator=(const CanberraSoundPlayer &) = delete;

    void play(const QString &name) override;

    [[nodiscard]] static QByteArray eventIdFor(const QString &name);

private:
    ca_context *m_context = nullptr;
    bool m_failed = false;
};
