#pragma once

#include <QString>

// Plays a short named sound ("Glass") without waiting for it.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString &name) = 0;
};
