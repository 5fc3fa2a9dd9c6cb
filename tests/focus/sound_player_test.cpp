#include "platform/sound/canberra_sound_player.h"
#include "platform/sound/recording_sound_player.h"
#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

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

TEST(SoundPlayer, TheRecorderKeepsWhatWasPlayed)
{
    RecordingSoundPlayer recorder;
    recorder.play(Sound::sessionEnded);
    EXPECT_EQ(recorder.played(), QList<Sound> {Sound::sessionEnded});
}

// A machine without a sound device: ALSA would write eight lines per sound. The player says it
// once, in its own words, plays on its own thread and lets nothing else reach stderr.
TEST(SoundPlayer, WithoutASoundDeviceSaysSoOnceAndNothingElse)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/share/sounds/freedesktop/stereo/complete.oga")))
        GTEST_SKIP() << "no freedesktop sound theme: the sounds are not found before any device is asked";
    // Whatever this machine has, ALSA's default device is one that does not exist.
    const QString conf = testenv::freshDir(QStringLiteral("alsa")) + QStringLiteral("/asound.conf");
    {
        QFile file(conf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pcm.!default \"nodevice\"\n");
    }
    const QByteArray savedConf = qgetenv("ALSA_CONFIG_PATH");
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(conf));
    const auto restoreConf = qScopeGuard([&] {
        if (savedConf.isNull())
            qunsetenv("ALSA_CONFIG_PATH");
        else
            qputenv("ALSA_CONFIG_PATH", savedConf);
    });

    // stderr into a file while the sounds are tried.
    const QString errors = testenv::freshDir(QStringLiteral("stderr")) + QStringLiteral("/stderr.txt");
    std::fflush(stderr);
    const int savedErr = ::dup(2);
    const int errFile = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(errFile, 0);
    ::dup2(errFile, 2);
    ::close(errFile);

    std::mutex mutex;
    QStringList warnings;
    QStringList log;
    QSet<QString> threads;
    {
        CanberraSoundPlayer player(
            [&](const QString &line) {
                std::lock_guard lock(mutex);
                warnings << line;
            },
            [&](const QString &line) {
                std::lock_guard lock(mutex);
                log << line;
                threads << QThread::currentThread()->objectName();
            });
        player.play(Sound::sessionEnded);
        player.play(Sound::sessionEnded);
        player.play(Sound::gameOver);
        player.drain();
    }
    std::fflush(stderr);
    ::dup2(savedErr, 2);
    ::close(savedErr);

    EXPECT_EQ(warnings, QStringList {QStringLiteral("sound: no sound device to play on (Unknown PCM nodevice)")});
    EXPECT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(threads, QSet<QString> {QStringLiteral("com.halvardon.velmora.sound")});
    QFile written(errors);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray());
}
