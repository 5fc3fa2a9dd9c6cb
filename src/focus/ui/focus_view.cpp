/*
 * Lays out the focus tool's three columns side by side and writes its share of the panel header
 * through NotchState. The constructor wires the columns to the models, which are held by reference
 * and must outlive the view. Session and failure signals lead to writeHeader(), and showing the
 * view sets the subtitle and header buttons and refreshes the focus-target sources. Column widths
 * are computed in resizeEvent(), not by layout stretch, except for the targets, which take what is
 * left.
 */
#include "focus/ui/focus_view.h"

#include "components/buttons.h"
#include "components/notch_theme.h"
#include "core/app_settings.h"
#include "core/notch_state.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "focus/ui/dial_column.h"
#include "focus/ui/focus_target_column.h"
#include "focus/ui/modes_column.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

class VerticalHairline final : public QWidget
{
public:
    explicit VerticalHairline(QWidget *parent)
        : QWidget(parent)
    {
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), NotchTheme::divider());
    }
};

constexpr int kSpacing = 18;
// Taken off the view's width before it is split, so the shares in resizeEvent() apply to what
// remains.
constexpr int kReserved = 74;

} // namespace

FocusView::FocusView(Services services, NotchState *state, QWidget *parent)
    : QWidget(parent)
    , m_model(services.model)
    , m_state(state)
{
    for (FocusTargetSource *s : services.sources)
        m_sources.append(s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    m_dial = new DialColumn(m_model, this);
    row->addWidget(m_dial);
    m_hairline = new VerticalHairline(this);
    row->addWidget(m_hairline);
    m_modes = new ModesColumn(m_model, services.stopwatch, services.settings, this);
    row->addWidget(m_modes);
    m_targets = new FocusTargetColumn(m_model, services.clock, services.sources, this);
    row->addWidget(m_targets, 1);

    // Header buttons; the shell places them in the panel header.
    m_headerActions = new QWidget(this);
    m_headerActions->hide();
    auto *actions = new QHBoxLayout(m_headerActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    AppSettings &settings = services.settings;
    // Copied because the services struct ends with the constructor while the button's action lives
    // on; the settings object itself is captured by reference.
    auto openSettings = services.openSettings;
    actions->addWidget(new ChipButton(
        {QStringLiteral("Edit"), QStringLiteral("pencil")}, false,
        [&settings, openSettings] {
            // The tab is set before the window opens, so that it opens on the focus page.
            settings.setSettingsTab(AppSettings::SettingsTab::focus);
            if (openSettings)
                openSettings();
        },
        m_headerActions));
    actions->addWidget(new CircleIconButton(
        {QStringLiteral("arrow.counterclockwise"), 32, NotchTheme::label(), NotchTheme::surfaceStrong(),
            QStringLiteral("Reset timer")},
        [this] { m_model.stop(); }, m_headerActions));

    connect(&m_model, &PomodoroModel::sessionsChanged, this, &FocusView::writeHeader);
    connect(&m_model.notifier(), &PomodoroNotifier::failureLineChanged, this, &FocusView::writeHeader);
    if (m_state)
        connect(m_state, &NotchState::isExpandedChanged, this, [this] {
            // Expanding the panel need not show this widget again, so showEvent() cannot be relied
            // on here; a tool that is hidden skips the work.
            if (m_state && m_state->isExpanded() && isVisible())
                m_targets->rebuild();
        });
}

QString FocusView::headerSubtitle() const
{
    const auto n = m_model.sessionsToday().size();
    const QString sessions = QStringLiteral("%1 session%2 today").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
    // A block's end the desktop could not announce is said where its count is.
    const QString failure = m_model.notifier().failureLine();
    return failure.isEmpty() ? sessions : sessions + QStringLiteral(" · ") + failure;
}

void FocusView::writeHeader()
{
    // The header is shared through the state object, so a hidden view leaves it alone; showEvent()
    // writes the subtitle when the view returns.
    if (!m_state || !isVisible())
        return;
    m_state->setHeaderSubtitle(headerSubtitle());
}

void FocusView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs before headerSubtitle() reads today's sessions.
    m_model.refreshDay();
    if (m_state) {
        m_state->setHeaderSubtitle(headerSubtitle());
        m_state->setHeaderActions(m_headerActions);
    }
    for (const auto &s : std::as_const(m_sources))
        if (s)
            s->refresh();
}

void FocusView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Example: a width of 684 leaves w = 610, so the dial gets 219. If the targets need at least
    // 120, room is 271, and modes that need 200 get 200 instead of their 29 percent share of 176.
    const int w = std::max(0, width() - kReserved);
    const int dial = static_cast<int>(0.36 * w);
    m_dial->setFixedWidth(dial);
    // A narrow panel gives the modes the room their names need before the targets get any.
    const int room = std::max(0, w - dial - m_targets->minimumSizeHint().width());
    // The 29 percent share is a floor even when room is smaller: with w = 610 and targets needing
    // 220, room is 171 and the modes still get 176.
    m_modes->setFixedWidth(std::max(static_cast<int>(0.29 * w), std::min(m_modes->neededWidth(), room)));
}

void FocusView::paintEvent(QPaintEvent *)
{
    // Transparent: the panel paints its own background.
}
