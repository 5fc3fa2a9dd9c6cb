#include "platform/mpris/media_player_bus.h"

MediaPlayerBus::~MediaPlayerBus() = default;

const QString MediaPlayerBus::kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString MediaPlayerBus::kSpotify = QStringLiteral("org.mpris.MediaPlayer2.spotify");
