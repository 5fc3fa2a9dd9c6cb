#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The app's one running copy for this user, display and data folder. The first launch claims it
// and from then on answers later launches; a later launch hands over (asks the running copy to open its panel)
// and ends without showing anything of its own. Consumers take it by reference, so tests can hand
// over FakeRunningCopy.
class RunningCopy : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    enum class Outcome {
        claimed, // this launch is the running copy
        handedOver, // another copy runs and was asked to open its panel
        running, // another copy runs and cannot be asked (no session bus between the two)
        notAnswering, // another copy holds the name but did not answer in time
    };
    struct Claim
    {
        Outcome outcome = Outcome::claimed;
        // handedOver: the running copy shows sample data.
        bool otherIsDemo = false;
        // For the debug log: what was claimed, or what went wrong on the way.
        QString detail;
    };

    // Decides once, at launch, waiting a bounded time for a running copy's answer. demo is what
    // this copy tells later launches about itself once it has claimed.
    [[nodiscard]] virtual Claim claim(bool demo) = 0;

    // What runs when a later launch asks to open the panel; it always runs from the event loop.
    // A request that came before is kept and runs once the handler is set; requests that arrive
    // faster than they run count once.
    void setOpenHandler(std::function<void()> handler);

    // What names the running copy on the session bus and in the lock file's name: the display
    // (two X displays of one user each get their own notch; ":0" and ":0.0" are one display) and
    // the data folder (a copy with a home or data folder of its own shares no file with this one,
    // as test runs and a second profile do). Each is one bus-name element.
    [[nodiscard]] static QString displayKey(const QString &display);
    [[nodiscard]] static QString dataKey(const QString &dataFolder);

protected:
    // Back-ends: a later launch asked to open the panel.
    void requestOpen();

private:
    void runOpen();

    std::function<void()> m_openHandler;
    bool m_openWaiting = false;
    bool m_openQueued = false;
};
