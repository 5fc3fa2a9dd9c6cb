#pragma once

#include "core/live_activity.h"
#include "core/palette.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the collapsed notch shows for one live activity: a leading zone that says what kind of
// activity it is and a trailing zone with its value. Views paint it; tests read it.
struct CollapsedContent
{
    enum class Leading { glyph, artwork, agentMark, labelledGlyph };
    enum class Trailing { none, text, digits, spinner, audioBars, tokens };

    QString kindKey;

    Leading leading = Leading::glyph;
    QString symbol;
    Rgba symbolColor;
    bool pulse = false;
    QString leadingText; // beside the symbol (AI "AI"/"Done", the download's file name)
    Rgba leadingTextColor;

    Trailing trailing = Trailing::none;
    QString text;
    Rgba textColor;
    std::optional<double> ring;
    Rgba ringTint;
    std::optional<double> bar; // AI block progress under the token count
    bool playing = false; // audio bars move
    QByteArray artwork; // the cover's encoded thumb, empty for the placeholder

    // timers: the running timers' texts, for a timer activity.
    [[nodiscard]] static CollapsedContent describe(
        const LiveActivity &activity, const QDateTime &now, const TimerActivityFeed &timers);
};
