#pragma once

#include "platform/sound/sound_player.h"

#include <QList>

// Remembers every sound asked for.
class RecordingSoundPlayer final : public SoundPlayer
{
public:
    void play(Sound sound) override { m_played.append(sound); }
    [[nodiscard]] const QList<Sound> &played() const { return m_played; }
    void clear() { m_played.clear(); }

private:
    QList<Sound> m_played;
};
