#pragma once

// The app's sounds, each played as the desktop's sound theme has it.
enum class Sound {
    sessionEnded, // a focus block or break is over; a meeting is about to start
    gameOver, // the game's knock
    agentNeedsApproval, // an agent asks for permission
    agentWaiting, // an agent is done and waiting for the user
};

// Plays a short sound without waiting for it.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void play(Sound sound) = 0;
};
