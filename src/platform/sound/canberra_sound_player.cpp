#include "platform/sound/canberra_sound_player.h"

#include <QLibrary>

#include <canberra.h>

#include <cstdio>

// libcanberra (and the codecs and sound-server clients it maps) is loaded at the first sound,
// not at start-up; the header gives the types and property names only.
struct CanberraSoundPlayer::Library
{
    QLibrary library {QStringLiteral("canberra"), 0};
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;

    bool load()
    {
        if (!library.load())
            return false;
        create = reinterpret_cast<decltype(create)>(library.resolve("ca_context_create"));
        destroy = reinterpret_cast<decltype(destroy)>(library.resolve("ca_context_destroy"));
        changeProps = reinterpret_cast<decltype(changeProps)>(library.resolve("ca_context_change_props"));
        play = reinterpret_cast<decltype(play)>(library.resolve("ca_context_play"));
        return create && destroy && changeProps && play;
    }
};

CanberraSoundPlayer::CanberraSoundPlayer() = default;

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    if (m_context)
        m_ca->destroy(m_context);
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
    // The library and the context (and its audio connection) are made on first use, never at
    // start-up.
    if (!m_context && !m_failed) {
        m_failed = true;
        m_ca = std::make_unique<Library>();
        if (!m_ca->load()) {
            std::fprintf(
                stderr, "warning: sound: libcanberra not loaded: %s\n", qPrintable(m_ca->library.errorString()));
            return;
        }
        if (m_ca->create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            std::fprintf(stderr, "warning: sound: no libcanberra context\n");
            return;
        }
        m_failed = false;
        m_ca->changeProps(
            m_context, CA_PROP_APPLICATION_NAME, "Velmora", CA_PROP_APPLICATION_ID, "com.halvardon.velmora", nullptr);
    }
    if (!m_context)
        return;
    const QByteArray id = eventIdFor(sound);
    // Plays on libcanberra's own thread; errors (no sound server) only mean silence.
    m_ca->play(m_context, 0, CA_PROP_EVENT_ID, id.constData(), CA_PROP_EVENT_DESCRIPTION, "Timer finished", nullptr);
}
