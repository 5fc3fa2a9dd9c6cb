/*
 * Turns one live activity into the leading and trailing zones of the collapsed notch. The entry
 * point starts from a default value and visits the activity; the handler for its type sets the
 * kind key and fills the zones, either directly or through the small setters at the top. Those
 * setters overwrite whole groups of fields, so a handler that wants a different colour must assign
 * it after calling them. Fields a handler leaves alone keep their defaults. Timer kinds read their
 * texts from the timer feed.
 */
#include "app/collapsed_content.h"

#include "app/collapsed_text.h"
#include "core/timer_activity_feed.h"

namespace {

using P = Rgba;
namespace Pal = NotchPalette;

// Merges several lambdas into one visitor: it inherits from each and exposes every call operator,
// so overload resolution picks the handler by activity type.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Lets the braces at the call site deduce the lambda types, which have no names to write out.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

void glyph(CollapsedContent &c, const char *symbol, P color, bool pulse = false)
{
    c.leading = CollapsedContent::Leading::glyph;
    c.symbol = QString::fromLatin1(symbol);
    c.symbolColor = color;
    c.pulse = pulse;
}

void setText(CollapsedContent &c, QString s, P color)
{
    c.trailing = CollapsedContent::Trailing::text;
    c.text = std::move(s);
    c.textColor = color;
}

// The tint colours only the ring; the text colour follows dim. Without a ring value, ring is left
// empty.
void digits(CollapsedContent &c, QString s, std::optional<double> ring, P tint, bool dim)
{
    c.trailing = CollapsedContent::Trailing::digits;
    c.text = std::move(s);
    c.textColor = dim ? Pal::secondaryLabel : Pal::label;
    c.ring = ring;
    c.ringTint = tint;
}

// With no view for this kind, only a fallback glyph is set and the trailing zone stays as it was,
// which is none when called from describe.
void timer(CollapsedContent &c, const TimerActivityFeed &timers, TimerActivityFeed::Kind kind)
{
    const std::optional<TimerActivityView> v = timers.view(kind);
    if (!v) {
        glyph(c, kind == TimerActivityFeed::Kind::stopwatch ? "stopwatch.fill" : "timer", Pal::accent);
        return;
    }
    // The temporary Latin-1 buffer lives until the call ends, and glyph copies its characters into
    // a QString, so no pointer outlives it.
    glyph(c, v->symbol.toLatin1().constData(), v->glyphColor, v->pulse);
    if (v->plainText)
        setText(c, v->text, v->tint);
    else
        digits(c, v->text, v->ring, v->tint, v->dim);
}

} // namespace

namespace {

using Leading = CollapsedContent::Leading;
using Trailing = CollapsedContent::Trailing;

// The charge with its glyph: green while charging, red at 20% and below.
void describeBattery(CollapsedContent &c, const Activity::Battery &b)
{
    c.kindKey = QStringLiteral("battery");
    // The limit is inclusive, and charging is tested first everywhere below: 20% on the charger is
    // green, 20% off it is red.
    const bool low = b.percent <= 20;
    if (b.charging)
        glyph(c, "bolt.fill", Pal::positive, true);
    else if (low)
        glyph(c, "battery.25percent", Pal::negative);
    else
        glyph(c, "battery.100percent", Pal::secondaryLabel);
    // The text shows the whole percentage while the ring takes a fraction, so 45 gives "45%" and
    // 0.45.
    digits(c, QStringLiteral("%1%").arg(b.percent), b.percent / 100.0,
        b.charging ? Pal::positive : (low ? Pal::negative : Pal::label), false);
    // Has to follow digits, which has just set the text to the plain label colour.
    if (b.charging)
        c.textColor = Pal::positive;
    else if (low)
        c.textColor = Pal::negative;
}

// The agents' sparkle, labelled while they work, and the current window's tokens.
void describeAi(CollapsedContent &c, const Activity::Ai &a)
{
    c.kindKey = QStringLiteral("ai");
    c.leading = Leading::labelledGlyph;
    c.symbol = QStringLiteral("sparkles");
    c.symbolColor = Pal::purple;
    c.pulse = a.isActive;
    c.leadingText = a.isActive ? QStringLiteral("AI") : QStringLiteral("Done");
    c.leadingTextColor = a.isActive ? Pal::purple : Pal::positive;
    c.trailing = Trailing::tokens;
    c.text = CollapsedText::compactTokens(a.tokens);
    c.textColor = Pal::label;
    c.bar = a.blockProgress;
}

// The newest download: its name, then its progress, a spinner while the size is unknown, or done.
void describeDownload(CollapsedContent &c, const Activity::Download &d)
{
    c.kindKey = QStringLiteral("download");
    c.leading = Leading::labelledGlyph;
    // Only exactly 1.0 counts as done. A missing progress or a value above 1.0 is not done, so it
    // keeps the pulsing arrow and gets the spinner below.
    const bool done = d.progress && *d.progress == 1.0;
    c.symbol = done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("arrow.down.circle.fill");
    c.symbolColor = done ? Pal::positive : Pal::teal;
    c.pulse = !done;
    c.leadingText = d.name;
    c.leadingTextColor = Pal::label;
    if (!d.progress || *d.progress > 1.0) {
        c.trailing = Trailing::spinner;
        // No text is set here, since the spinner has only its tint.
        c.ringTint = Pal::teal;
    } else if (done)
        setText(c, QStringLiteral("Done"), Pal::positive);
    else
        digits(c, CollapsedText::percent(*d.progress), *d.progress, Pal::teal, false);
}

// An agent's mark and what it asks for.
void describeAgentAlert(CollapsedContent &c, const Activity::AgentAlert &a)
{
    c.kindKey = QStringLiteral("agentAlert");
    c.leading = Leading::agentMark;
    c.symbol = QStringLiteral("sparkle");
    c.symbolColor = Rgba {217 / 255.0, 119 / 255.0, 87 / 255.0};
    c.pulse = a.kind != AgentAlertKind::done;
    // There is no default case: a new alert kind needs its own branch, or the trailing zone stays
    // empty.
    switch (a.kind) {
    case AgentAlertKind::approval:
        setText(c, QStringLiteral("Approve"), Pal::label);
        break;
    case AgentAlertKind::waiting:
        setText(c, QStringLiteral("Waiting"), Pal::label);
        break;
    case AgentAlertKind::done:
        setText(c, QStringLiteral("Done"), Pal::positive);
        break;
    }
}

} // namespace

CollapsedContent CollapsedContent::describe(
    const LiveActivity &activity, const QDateTime &now, const TimerActivityFeed &timers)
{
    CollapsedContent c;
    // The visitor must accept every alternative of the activity, so a new type without a handler
    // here fails to compile.
    std::visit(Overloaded {
                   [&](const Activity::Meeting &m) {
                       c.kindKey = QStringLiteral("meeting");
                       glyph(c, "video.fill", Pal::accent);
                       // The colour changes at the same moment as the text: once start is reached,
                       // countdown returns "Now" and the accent colour applies.
                       setText(c, CollapsedText::countdown(m.start, now), m.start <= now ? Pal::accent : Pal::label);
                   },
                   [&](const Activity::Media &m) {
                       c.kindKey = QStringLiteral("media");
                       c.leading = Leading::artwork;
                       c.symbol = QStringLiteral("music.note");
                       c.trailing = Trailing::audioBars;
                       c.playing = m.isPlaying;
                       c.artwork = m.artworkThumb;
                   },
                   [&](const Activity::Battery &b) { describeBattery(c, b); },
                   [&](const Activity::Ai &a) { describeAi(c, a); },
                   [&](const Activity::Download &d) { describeDownload(c, d); },
                   [&](const Activity::AgentAlert &a) { describeAgentAlert(c, a); },
                   [&](const Activity::Update &u) {
                       c.kindKey = QStringLiteral("update");
                       glyph(c, "arrow.down.app.fill", Pal::blue);
                       setText(c, QStringLiteral("v") + u.version, Pal::label);
                   },
                   [&](const Activity::Pomodoro &) {
                       c.kindKey = QStringLiteral("pomodoro");
                       timer(c, timers, TimerActivityFeed::Kind::pomodoro);
                   },
                   [&](const Activity::QuickTimer &) {
                       c.kindKey = QStringLiteral("quickTimer");
                       timer(c, timers, TimerActivityFeed::Kind::quickTimer);
                   },
                   [&](const Activity::Stopwatch &) {
                       c.kindKey = QStringLiteral("stopwatch");
                       timer(c, timers, TimerActivityFeed::Kind::stopwatch);
                   },
               },
        activity);
    return c;
}
