#include "platform/sound/canberra_sound_player.h"

#include <canberra.h>

#include <cstdio>

CanberraSoundPlayer::CanberraSoundPlayer() = default;

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    if (m_context)
        ca_context_destroy(m_context);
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
    // The context (and its audio connection) is made on first use, never at start-up.
    if (!m_context && !m_failed) {
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            m_failed = true;
            std::fprintf(stderr, "warning: sound: no libcanberra context\n");
            return;
        }
        ca_context_change_props(
            m_context, CA_PROP_APPLICATION_NAME, "Velmora", CA_PROP_APPLICATION_ID, "com.halvardon.velmora", nullptr);
    }
    if (!m_context)
        return;
    const QByteArray id = eventIdFor(sound);
    // Plays on libcanberra's own thread; errors (no sound server) only mean silence.
    ca_context_play(
        m_context, 0, CA_PROP_EVENT_ID, id.constData(), CA_PROP_EVENT_DESCRIPTION, "Timer finished", nullptr);
}
