#pragma once

#include "platform/result.h"

#include <QObject>
#include <QString>

#include <functional>

// What the user asked the desktop for; the values are the settings portal's numbers.
enum class ColorSchemePreference {
    NoPreference = 0,
    Dark = 1,
    Light = 2,
};

// The desktop's light/dark preference. Consumers take it by reference so tests can hand over
// FakeColorScheme. Nothing polls: changes arrive as the desktop announces them.
class ColorScheme : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ColorScheme() override;

    // The preference as last read; NoPreference before the first read and without a desktop
    // that keeps one.
    [[nodiscard]] virtual ColorSchemePreference preference() const = 0;
    [[nodiscard]] bool prefersDark() const { return preference() == ColorSchemePreference::Dark; }

    // Whether there is a desktop setting that setPreference() writes through. May turn true a
    // little after start(); availabilityChanged() says when.
    [[nodiscard]] virtual bool canChange() const = 0;

    // Reads the preference and starts following its changes. Once only; answers arrive later.
    virtual void start() = 0;

    // Writes the preference through the desktop's setting. `done` runs once, on the GUI thread,
    // with the outcome (a failure when there is no such setting or the write was refused), and
    // not at all once `context` is gone. On success preference() already holds the new value.
    virtual void setPreference(
        ColorSchemePreference preference, QObject *context, std::function<void(Result<>)> done = {})
        = 0;

    // Names where the preference comes from, for the start-up log line.
    [[nodiscard]] virtual QString description() const = 0;

signals:
    // preference() changed.
    void changed();
    // canChange() changed.
    void availabilityChanged();
};
