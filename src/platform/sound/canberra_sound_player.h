#pragma once

#include "platform/linux_backend.h"

#include "platform/sound/sound_player.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class AreaWorker;

// Event sounds of the freedesktop sound theme through libcanberra, played on a thread of their
// own ("com.halvardon.velmora.sound"): opening the audio device, or a sound server, never holds
// up the caller. What the sound library and ALSA would print goes nowhere; a sound that cannot be
// played is said once per reason, in one line, through warn.
class CanberraSoundPlayer final : public SoundPlayer
{
public:
    // Both are called on the sound thread. warn gets one line per distinct reason a sound was
    // not played (by default on stderr); log, when given, every sound's outcome.
    using Sink = std::function<void(const QString &)>;
    explicit CanberraSoundPlayer(Sink warn = {}, Sink log = {});
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer &) = delete;
    CanberraSoundPlayer &operator=(const CanberraSoundPlayer &) = delete;

    void play(Sound sound) override;
    // Waits until every sound asked for so far has been tried (tests).
    void drain();

    [[nodiscard]] static QByteArray eventIdFor(Sound sound);

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<AreaWorker> m_worker;
};
