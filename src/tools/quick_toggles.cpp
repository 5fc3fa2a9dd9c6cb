/*
 * Carries out the one-tap system actions through one back-end per toggle and publishes the on/off
 * state of the switches. A call to perform() either flips a switch, through flip(), or starts a
 * one-shot action, through runLater(), at once or after a delay that lets the panel close.
 * Back-ends answer through callbacks that may come late, so each callback first checks that the
 * model still exists. The switches share two tables: the published state and a per-toggle tap
 * counter, which decides whether a late answer may still change that state. Failures of both kinds
 * end in report(), which logs them and emits the line for the user.
 */
#include "tools/quick_toggles.h"

#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/notifier/user_notifier.h"
#include "platform/paths/app_paths.h"
#include "platform/session/login_session.h"
#include "platform/toggles/toggle_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QPointer>

namespace {

// The fixed texts and kind of one toggle. Rows are found by the enumerator's value alone, so
// adding or moving a QuickToggle means changing the table at the same position.
struct ToggleText
{
    const char *title;
    const char *symbol;
    const char *blurb;
    // True for toggles with a state to read and publish. perform() does not consult it: a one-shot
    // toggle also needs its own case there, since the default branch flips.
    bool isSwitch;
};

// In the order of QuickToggle.
// clang-format off
const ToggleText kTexts[] = {
    {"Dark mode", "moon.fill", "Switch the system appearance.", true},
    {"Keep awake", "cup.and.saucer.fill", "Stop the computer sleeping while something long is running.", true},
    {"Mute audio", "speaker.slash.fill", "Silence output before a call starts.", true},
    {"Screenshot to clipboard", "camera.viewfinder", "Drag a region straight to the clipboard.", false},
    {"Screenshot to Desktop", "photo.badge.arrow.down.fill", "Drag a region and save it to the Desktop.", false},
    {"Sleep the display", "display", "Turn the screen off without locking.", false},
    {"Lock screen", "lock.fill", "Lock straight to the login screen.", false},
    {"Hide desktop icons", "menubar.dock.rectangle", "Clear the desktop before you share your screen.", true},
    {"Show hidden files", "eye.fill", "Reveal dotfiles in the file manager.", true},
    {"Auto-hide the dock", "dock.rectangle", "Get the dock out of the way for a recording.", true},
    {"Eject all disks", "eject.fill", "Unmount every external disk at once.", false},
    {"Empty Trash", "trash.fill", "Empty the Trash without opening the file manager.", false},
};
// clang-format on

const ToggleText &text(QuickToggle toggle)
{
    // No range check: the enumerator's value must be below the number of rows.
    return kTexts[static_cast<int>(toggle)];
}

} // namespace

QuickToggles::QuickToggles(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    // Answers to readState() can arrive after the model is gone; the guarded pointer turns null
    // then and the answer is dropped.
    QPointer<QuickToggles> self(this);
    for (auto it = m_deps.backends.cbegin(); it != m_deps.backends.cend(); ++it) {
        const QuickToggle toggle = it.key();
        ToggleBackend *backend = it.value();
        // A null entry is allowed and counts as a toggle without a back-end.
        if (!backend)
            continue;
        // Parenting hands the back-end to the model, which deletes it along with its other
        // children.
        backend->setParent(this);
        connect(backend, &ToggleBackend::availableChanged, this, [this, self, toggle, backend] {
            // A back-end that became usable later reads its state then.
            if (isSwitch(toggle) && backend->isAvailable() && m_generation.value(toggle) == 0)
                backend->readState([self, toggle](std::optional<bool> on) {
                    // Checked again when the answer arrives, because a tap may have come between
                    // the request and the answer. A generation of 0 means that nothing has claimed
                    // the state yet.
                    if (self && on && self->m_generation.value(toggle) == 0)
                        self->setState(toggle, *on);
                });
            Q_EMIT availabilityChanged();
        });
        // A change reported by the back-end itself is published without touching the generation,
        // so it does not cancel a command still under way.
        connect(backend, &ToggleBackend::stateChanged, this, [this, toggle](bool on) { setState(toggle, on); });
        if (isSwitch(toggle) && backend->isAvailable())
            backend->readState([self, toggle](std::optional<bool> on) {
                // An empty answer leaves the toggle without a stored state, which isActive() reads
                // as off.
                if (self && on && self->m_generation.value(toggle) == 0)
                    self->setState(toggle, *on);
            });
    }
}

QuickToggles::~QuickToggles()
{
    releaseAll();
}

QString QuickToggles::title(QuickToggle toggle)
{
    return QString::fromUtf8(text(toggle).title);
}

QString QuickToggles::symbol(QuickToggle toggle)
{
    return QString::fromLatin1(text(toggle).symbol);
}

QString QuickToggles::blurb(QuickToggle toggle)
{
    return QString::fromUtf8(text(toggle).blurb);
}

bool QuickToggles::isSwitch(QuickToggle toggle)
{
    return text(toggle).isSwitch;
}

bool QuickToggles::isAvailable(QuickToggle toggle) const
{
    const ToggleBackend *b = backend(toggle);
    return b && b->isAvailable();
}

QString QuickToggles::unavailableReason(QuickToggle toggle) const
{
    // Two different causes: no back-end at all gives the fixed text, while a back-end that can't
    // work now gives its own reason.
    const ToggleBackend *b = backend(toggle);
    if (!b)
        return QStringLiteral("not on this desktop");
    return b->isAvailable() ? QString() : b->unavailableReason();
}

QList<QuickToggle> QuickToggles::availableOf(const QList<QuickToggle> &toggles) const
{
    QList<QuickToggle> out;
    for (QuickToggle t : toggles)
        if (isAvailable(t))
            out << t;
    return out;
}

bool QuickToggles::isActive(QuickToggle toggle) const
{
    return isSwitch(toggle) && m_state.value(toggle, false);
}

void QuickToggles::setState(QuickToggle toggle, bool on)
{
    // The contains() check lets the first known state through even when it is off: a missing entry
    // also reads as false, yet its first setState(false) is stored and announced.
    if (m_state.value(toggle, false) == on && m_state.contains(toggle))
        return;
    m_state.insert(toggle, on);
    Q_EMIT stateChanged(toggle, on);
}

void QuickToggles::perform(QuickToggle toggle, const std::function<void()> &collapse)
{
    // Beyond skipping what can't work, this guarantees a non-null back-end for flip(), which uses
    // it unchecked.
    if (!isAvailable(toggle))
        return;
    switch (toggle) {
    case QuickToggle::screenshot:
    case QuickToggle::screenshotToFile: {
        // The name is taken at the tap, the capture starts once the panel is out of the way.
        const QString target = toggle == QuickToggle::screenshotToFile ? screenshotPath(m_deps.clock.now()) : QString();
        // The panel is closed before the delay starts, so that it is not in the picture.
        if (collapse)
            collapse();
        runLater(toggle, kCaptureDelayMs, target);
        return;
    }
    case QuickToggle::sleepDisplay:
    case QuickToggle::lockScreen:
        if (collapse)
            collapse();
        // The same order as for a capture with a shorter wait, 200 ms instead of 350 ms.
        runLater(toggle, kScreenDelayMs, {});
        return;
    // These leave the panel open and need no wait; a delay of 0 runs them inside this call.
    case QuickToggle::ejectDisks:
    case QuickToggle::emptyTrash:
        runLater(toggle, 0, {});
        return;
    default:
        flip(toggle);
        return;
    }
}

// Publishes the new state first and sends the command after it, so the display reacts at the tap.
// The order also matters for a back-end that answers at once: its rollback must come after the
// optimistic change. For example, a tap on an inactive switch publishes on, and a failure puts it
// back to off.
void QuickToggles::flip(QuickToggle toggle)
{
    const bool previous = isActive(toggle);
    // Numbers this tap. If tap 1 is still waiting when tap 2 raises the counter to 2, a failure of
    // tap 1 finds 2 instead of 1 and is ignored.
    const quint64 generation = ++m_generation[toggle];
    setState(toggle, !previous);
    QPointer<QuickToggles> self(this);
    backend(toggle)->setOn(!previous, [self, toggle, previous, generation](const ToggleOutcome &outcome) {
        // A later tap owns the state now; its own answer decides, and is the one reported.
        if (!self || !outcome.isFailure() || self->m_generation.value(toggle) != generation)
            return;
        self->report(toggle, outcome.detail);
        self->setState(toggle, previous);
    });
}

// Starts a one-shot action now or after delayMs. There is no state to roll back, so only failures
// matter in the answer.
void QuickToggles::runLater(QuickToggle toggle, qint64 delayMs, const QString &target)
{
    QPointer<QuickToggles> self(this);
    auto run = [self, toggle, target] {
        // Both are looked up when the action runs, not when it was asked for, since the delay lies
        // in between.
        if (!self || !self->backend(toggle))
            return;
        self->backend(toggle)->trigger(target, [self, toggle](const ToggleOutcome &outcome) {
            if (!self || !outcome.isFailure())
                return;
            self->report(toggle, outcome.detail);
            // The panel has been closed by now, so a failed lock is also posted as a notification
            // where a notifier exists.
            if (toggle == QuickToggle::lockScreen && self->m_deps.notifier)
                self->m_deps.notifier->post({QStringLiteral("toggles.lockScreen"), kNotLockedText, {}, {}, {}});
        });
    };
    if (delayMs <= 0) {
        run();
        return;
    }
    // The timer is a child of the model: if the model goes during the delay, the pending action
    // goes with it.
    ClockTimer *timer = m_deps.clock.createTimer(this);
    timer->setSingleShot(true);
    connect(timer, &ClockTimer::timeout, this, [timer, run] {
        // Deletion is deferred because the timer is still emitting the signal that runs this code.
        timer->deleteLater();
        run();
    });
    timer->start(delayMs);
}

void QuickToggles::report(QuickToggle toggle, const QString &detail)
{
    // The log line carries the raw toggle name and the back-end's full detail; the user gets the
    // shorter text from failureLine().
    const QString line = QStringLiteral("toggles: %1 failed: %2").arg(QuickToggleNames::rawValue(toggle), detail);
    qWarning().noquote() << line;
    DebugLog::write(line);
    Q_EMIT failed(toggle, detail, failureLine(toggle, detail));
}

QString QuickToggles::failureLine(QuickToggle toggle, const QString &detail)
{
    // The back-ends' first words name the cause when it is the desktop's, not a passing error.
    if (toggle == QuickToggle::lockScreen && detail.startsWith(QLatin1String("no screen locker answered")))
        return kNotLockedText;
    // Both phrases must be present, so a failure that mentions just one of the two services gets
    // the general line below.
    if (toggle == QuickToggle::keepAwake && detail.contains(QLatin1String("login manager"))
        && detail.contains(QLatin1String("screen saver")))
        return QStringLiteral("Keep awake didn't work — no login manager or screen saver answered");
    return title(toggle) + QStringLiteral(" didn't work");
}

void QuickToggles::releaseAll()
{
    for (ToggleBackend *b : std::as_const(m_deps.backends))
        if (b)
            b->release();
    if (m_state.value(QuickToggle::keepAwake, false)) {
        // Makes answers still on their way stale: a late failure would otherwise put keep awake
        // back to its earlier state, and a late first read could switch it on.
        ++m_generation[QuickToggle::keepAwake];
        setState(QuickToggle::keepAwake, false);
    }
}

QString QuickToggles::stamp(const QDateTime &at)
{
    // The C locale keeps file names the same in every user language. The quotes make "at" literal
    // text, as a bare "a" in a format stands for am/pm.
    return QLocale::c().toString(at, QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

QString QuickToggles::screenshotPath(const QDateTime &at) const
{
    return QDir(m_deps.desktopDir).filePath(QStringLiteral("Screenshot ") + stamp(at) + QStringLiteral(".png"));
}
