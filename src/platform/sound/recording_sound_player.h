#pragma once

#include "platform/sound/sound_player.h"

#include <QStringList>

// Remembers every sound asked for.
class RecordingSoundPlayer final : public SoundPlayer
{
public:
    void play(const QString &name) override { m_played.append(name); }
    [[nodiscard]] const QStringList &played() const { return m_played; }
    void clear() { m_played.clear(); }

private:
    QStringList m_played;
};
