#include "platform/sound/canberra_sound_player.h"
#include "platform/sound/recording_sound_player.h"

#include <gtest/gtest.h>

TEST(SoundPlayer, TheAppsSoundsMapToThemeEvents)
{
    const std::pair<Sound, QByteArray> cases[] = {
        {Sound::sessionEnded, "complete"},
        {Sound::gameOver, "dialog-warning"},
        {Sound::agentNeedsApproval, "message-new-instant"},
        {Sound::agentWaiting, "message"},
    };
    for (const auto &[sound, event] : cases)
        EXPECT_EQ(CanberraSoundPlayer::eventIdFor(sound), event) << int(sound);
}

TEST(SoundPlayer, PlayingWithoutASoundServerIsSilentAndReturns)
{
    // Test machines have no audio: playing must neither fail loudly nor wait for the sound.
    CanberraSoundPlayer player;
    player.play(Sound::sessionEnded);
    player.play(Sound::sessionEnded);
    RecordingSoundPlayer recorder;
    recorder.play(Sound::sessionEnded);
    EXPECT_EQ(recorder.played(), QList<Sound> {Sound::sessionEnded});
}
