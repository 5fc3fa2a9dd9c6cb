#include "platform/sound/canberra_sound_player.h"

#include "platform/worker/area_worker.h"

#include <QLibrary>
#include <QSet>

#include <canberra.h>

#include <cstdarg>
#include <cstdio>

namespace {

// ALSA's error handler (alsa/error.h), set through the library libcanberra's ALSA driver
// already maps, so that the app needs no ALSA headers of its own.
using AlsaErrorHandler = void (*)(const char *file, int line, const char *function, int err, const char *fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

// The last thing ALSA said on this thread while a sound was being played; other threads' and
// other moments' messages are dropped: ALSA prints several lines for one missing device.
thread_local QByteArray *alsaSaid = nullptr;

void keepAlsaMessage(const char *, int, const char *, int, const char *fmt, ...)
{
    if (!alsaSaid || !fmt)
        return;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    *alsaSaid = QByteArray(text).trimmed();
}

// Collects what ALSA says while it lives.
class AlsaListener
{
public:
    AlsaListener() { alsaSaid = &m_said; }
    ~AlsaListener() { alsaSaid = nullptr; }
    AlsaListener(const AlsaListener &) = delete;
    AlsaListener &operator=(const AlsaListener &) = delete;
    [[nodiscard]] const QByteArray &said() const { return m_said; }

private:
    QByteArray m_said;
};

void toStderr(const QString &line)
{
    std::fprintf(stderr, "warning: %s\n", qPrintable(line));
}

} // namespace

// Lives on the sound thread: libcanberra (and the codecs and sound-server clients it maps) is
// loaded at the first sound, not at start-up; the header gives the types and property names only.
struct CanberraSoundPlayer::State
{
    CanberraSoundPlayer::Sink warn;
    CanberraSoundPlayer::Sink log;
    QLibrary library {QStringLiteral("canberra"), 0};
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_strerror) strerror = nullptr;
    ca_context *context = nullptr;
    bool tried = false;
    QSet<QString> said;

    ~State()
    {
        if (context)
            destroy(context);
    }

    // Once per distinct reason.
    void warnOnce(const QString &line)
    {
        if (!said.contains(line)) {
            said.insert(line);
            warn(line);
        }
    }

    bool load()
    {
        if (!library.load()) {
            warnOnce(QStringLiteral("sound: libcanberra not loaded, sounds are off: ") + library.errorString());
            return false;
        }
        create = reinterpret_cast<decltype(create)>(library.resolve("ca_context_create"));
        destroy = reinterpret_cast<decltype(destroy)>(library.resolve("ca_context_destroy"));
        changeProps = reinterpret_cast<decltype(changeProps)>(library.resolve("ca_context_change_props"));
        play = reinterpret_cast<decltype(play)>(library.resolve("ca_context_play"));
        strerror = reinterpret_cast<decltype(strerror)>(library.resolve("ca_strerror"));
        if (!create || !destroy || !changeProps || !play || !strerror) {
            warnOnce(QStringLiteral("sound: libcanberra lacks its functions, sounds are off"));
            return false;
        }
        // libcanberra's ALSA driver writes ALSA's messages (8 lines for a machine without a sound
        // card) to stderr: they are kept and said once, in a line of ours. libasound is mapped
        // already, as libcanberra needs it; without it there is nothing to quieten.
        QLibrary alsa(QStringLiteral("asound"), 2);
        if (alsa.load())
            if (auto set = reinterpret_cast<AlsaSetErrorHandler>(alsa.resolve("snd_lib_error_set_handler")))
                set(&keepAlsaMessage);
        if (create(&context) != CA_SUCCESS) {
            context = nullptr;
            warnOnce(QStringLiteral("sound: no libcanberra context, sounds are off"));
            return false;
        }
        changeProps(
            context, CA_PROP_APPLICATION_NAME, "Velmora", CA_PROP_APPLICATION_ID, "com.halvardon.velmora", nullptr);
        return true;
    }

    void playEvent(const QByteArray &id)
    {
        if (!std::exchange(tried, true) && !load())
            return;
        if (!context)
            return;
        AlsaListener alsa;
        // With the ALSA driver this returns once the sound has been played.
        const int result
            = play(context, 0, CA_PROP_EVENT_ID, id.constData(), CA_PROP_EVENT_DESCRIPTION, "Timer finished", nullptr);
        if (result == CA_SUCCESS) {
            if (log)
                log(QStringLiteral("sound: %1 played").arg(QLatin1String(id)));
            return;
        }
        // A missing device is one thing whatever the sound; anything else is said per sound.
        const QString reason = alsa.said().isEmpty()
            ? QStringLiteral("cannot play \"%1\": %2").arg(QLatin1String(id), QString::fromUtf8(strerror(result)))
            : QStringLiteral("no sound device to play on (%1)").arg(QString::fromUtf8(alsa.said()));
        if (log)
            log(QStringLiteral("sound: %1 not played: %2").arg(QLatin1String(id), reason));
        warnOnce(QStringLiteral("sound: ") + reason);
    }
};

CanberraSoundPlayer::CanberraSoundPlayer(Sink warn, Sink log)
    : m_state(std::make_shared<State>())
{
    m_state->warn = warn ? std::move(warn) : Sink(&toStderr);
    m_state->log = std::move(log);
}

// The worker goes first: a sound still playing ends on its thread, and the library with it.
CanberraSoundPlayer::~CanberraSoundPlayer()
{
    m_worker.reset();
}

QByteArray CanberraSoundPlayer::eventIdFor(Sound sound)
{
    switch (sound) {
    case Sound::sessionEnded:
        return QByteArrayLiteral("complete");
    case Sound::gameOver:
        // The theme's short warning sound.
        return QByteArrayLiteral("dialog-warning");
    case Sound::agentNeedsApproval:
        return QByteArrayLiteral("message-new-instant");
    case Sound::agentWaiting:
        return QByteArrayLiteral("message");
    }
    return QByteArrayLiteral("complete");
}

void CanberraSoundPlayer::play(Sound sound)
{
    // The thread, like the library, is made at the first sound, never at start-up.
    if (!m_worker)
        m_worker = std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.sound"));
    m_worker->post([state = m_state, id = eventIdFor(sound)] { state->playEvent(id); });
}

void CanberraSoundPlayer::drain()
{
    if (m_worker)
        m_worker->drain();
}
