#include "platform/sound/canberra_sound_player.h"
#include "platform/sound/recording_sound_player.h"

#include <gtest/gtest.h>

TEST(SoundPlayer, TheAppsSoundNamesMapToThemeEvents)
{
    EXPECT_EQ(CanberraSoundPlayer::eventIdFor(QStringLiteral("Glass")), QByteArrayLiteral("complete"));
    EXPECT_EQ(CanberraSoundPlayer::eventIdFor(QStringLiteral("Bottle")), QByteArrayLiteral("dialog-warning"));
    EXPECT_EQ(CanberraSoundPlayer::eventIdFor(QStringLiteral("bell")), QByteArrayLiteral("bell"));
}

TEST(SoundPlayer, PlayingWithoutASoundServerIsSilentAndReturns)
{
    // Test machines have no audio: playing must neither fail loudly nor wait for the sound.
    CanberraSoundPlayer player;
    player.play(QStringLiteral("Glass"));
    player.play(QStringLiteral("Glass"));
    RecordingSoundPlayer recorder;
    recorder.play(QStringLiteral("Glass"));
    EXPECT_EQ(recorder.played(), QStringList {QStringLiteral("Glass")});
}
