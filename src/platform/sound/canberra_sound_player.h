#pragma once

#include "platform/linux_backend.h"

#include "platform/sound/sound_player.h"

#include <QByteArray>

#include <memory>

struct ca_context;

// Event sounds of the freedesktop sound theme through libcanberra.
class CanberraSoundPlayer final : public SoundPlayer
{
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer &) = delete;
    CanberraSoundPlayer &operator=(const CanberraSoundPlayer &) = delete;

    void play(Sound sound) override;

    [[nodiscard]] static QByteArray eventIdFor(Sound sound);

private:
    struct Library;
    std::unique_ptr<Library> m_ca;
    ca_context *m_context = nullptr;
    bool m_failed = false;
};
