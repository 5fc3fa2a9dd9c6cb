#pragma once

#include "core/palette.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What the collapsed notch shows for a running timer. The timer models fill it through a
// provider, so the notch never reaches into the focus tool itself.
struct TimerActivityView
{
    QString symbol; // leading status glyph
    Rgba glyphColor;
    bool pulse = false; // the glyph pulses while the timer runs
    QString text; // trailing digits, or "Done"
    std::optional<double> ring; // progress ring beside the digits
    Rgba tint; // ring colour (and the "Done" text colour)
    bool dim = false; // paused
    bool plainText = false; // a word ("Done") rather than digits
    friend bool operator==(const TimerActivityView &, const TimerActivityView &) = default;
};

class TimerActivityFeed final : public QObject
{
    Q_OBJECT
public:
    enum class Kind { pomodoro, quickTimer, stopwatch };
    using Provider = std::function<TimerActivityView()>;

    explicit TimerActivityFeed(QObject *parent = nullptr)
        : QObject(parent)
    { }

    void setProvider(Kind kind, Provider provider);
    // Nothing when no timer registered for that kind.
    [[nodiscard]] std::optional<TimerActivityView> view(Kind kind) const;

signals:
    // The timer models emit this when a shown value changes (a tick that changes the text).
    void changed();

private:
    Provider m_providers[3];
};
