#include "platform/sound/canberra_sound_player.h"

#include <canberra.h>

#include <cstdio>

CanberraSoundPlayer::CanberraSoundPlayer() = default;

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    if (m_context)
        ca_context_destroy(m_context);
}

QByteArray CanberraSoundPlayer::eventIdFor(const QString &name)
{
    if (name == QLatin1String("Glass"))
        return QByteArrayLiteral("complete");
    // The game-over knock: the theme's short warning sound.
    if (name == QLatin1String("Bottle"))
        return QByteArrayLiteral("dialog-warning");
    return name.toUtf8();
}

void CanberraSoundPlayer::play(const QString &name)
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
    const QByteArray id = eventIdFor(name);
    // Plays on libcanberra's own thread; errors (no sound server) only mean silence.
    ca_context_play(
        m_context, 0, CA_PROP_EVENT_ID, id.constData(), CA_PROP_EVENT_DESCRIPTION, "Timer finished", nullptr);
}
