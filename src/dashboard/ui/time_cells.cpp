#include "dashboard/ui/cells.h"

#include "components/baseline_row.h"
#include "components/buttons.h"
#include "components/gauges.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "core/app_settings.h"
#include "core/locale_dates.h"
#include "core/notch_state.h"
#include "core/wrapped_history.h"
#include "dashboard/ui/cell_kit.h"
#include "focus/day_progress.h"
#include "focus/pomodoro_model.h"
#include "insights/mileage.h"
#include "platform/calendar/calendar_types.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/worker/thread_handoff.h"
#include "today/calendar_service.h"
#include "today/meeting_link.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

namespace Dashboard {
namespace {

// Day Progress's working hours beside its title in DejaVu Sans need about 0.93 of their size in
// a 1366-px screen's panel; a little less leaves room for a wider font.
constexpr double kHoursMinimumScale = 0.85;

// One of today's events: glyph, title and time, and the join button when it has a link.
QWidget *eventLine(const CalendarEvent &event, const DashboardModels &models)
{
    auto *line = new QWidget;
    QWidget *join = nullptr;
    if (const std::optional<QUrl> url = MeetingLink::url(event)) {
        WrappedHistory *history = models.history;
        DesktopOpener *opener = &models.opener;
        const QUrl link = *url;
        // The join is counted before the link opens, once per tap.
        join = symbolButton(
            QStringLiteral("video.fill"), NotchTheme::font(13, QFont::DemiBold), NotchTheme::blue(),
            MeetingLink::joinLabel(link),
            [history, opener, link] {
                if (history)
                    history->recordMeetingJoined();
                opener->openUrl(link);
            },
            nullptr);
    }
    glyphRow(line, QStringLiteral("calendar"), event.title.value_or(QStringLiteral("Untitled")),
        TodayCell::timeText(event), join);
    return line;
}

} // namespace

// --- Today

TodayCell::TodayCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 10);
    c->addWidget(new SectionTitle(QStringLiteral("Today"), QStringLiteral("calendar"), nullptr, this));
    m_empty = new MiniEmpty(QStringLiteral("No events"), QStringLiteral("Free afternoon"), this);
    CalendarService *calendar = models.calendar;
    m_allow = new ChipButton(
        {QStringLiteral("Allow Calendar"), QString()}, false,
        [calendar] {
            if (calendar)
                calendar->requestAccess();
        },
        this);
    m_lines = new RowList(10, this);
    c->addWidget(m_empty, 1);
    c->addWidget(m_allow, 0, Qt::AlignLeft);
    c->addWidget(m_lines);
    c->addStretch(0);
    if (calendar) {
        connect(calendar, &CalendarService::eventsChanged, this, &TodayCell::refresh);
        connect(calendar, &CalendarService::statusChanged, this, &TodayCell::refresh);
    }
    refresh();
}

QString TodayCell::timeText(const CalendarEvent &event)
{
    if (event.isAllDay)
        return QStringLiteral("All day");
    return LocaleDates::shortTime(event.start) + QStringLiteral(" \u2013 ") + LocaleDates::shortTime(event.end);
}

void TodayCell::refresh()
{
    const CalendarAccess status = m_models.calendar ? m_models.calendar->status() : CalendarAccess::fullAccess;
    m_lines->clear();
    if (status == CalendarAccess::notDetermined) {
        showOnly(m_allow, {m_empty, m_lines});
        return;
    }
    if (status != CalendarAccess::fullAccess) {
        m_empty->setTexts(QStringLiteral("Calendar folder unreadable"), QStringLiteral("Choose a folder in Velmora"));
        showOnly(m_empty, {m_allow, m_lines});
        return;
    }
    const QList<CalendarEvent> events = m_models.calendar ? m_models.calendar->events() : QList<CalendarEvent>();
    if (events.isEmpty()) {
        m_empty->setTexts(QStringLiteral("No events"), QStringLiteral("Free afternoon"));
        showOnly(m_empty, {m_allow, m_lines});
        return;
    }
    for (const CalendarEvent &e : events.mid(0, 2))
        m_lines->add(eventLine(e, m_models));
    showOnly(m_lines, {m_allow, m_empty});
}

// --- Pomodoro

PomodoroCell::PomodoroCell(const DashboardModels &models, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
{
    auto *c = cellColumn(this, 6);
    m_ring = new ProgressRing(0, 2.5, NotchTheme::gold(), false, this);
    m_ring->setFixedSize(20, 20);
    c->addWidget(new SectionTitle(QStringLiteral("Pomodoro"), QStringLiteral("briefcase.fill"), m_ring, this));

    auto *line = new BaselineRow(8);
    m_time = figureLine(figureFont(26), this, GiveWay::kWordsGoAt);
    m_tag = new StatusTag(QStringLiteral("Work"), NotchTheme::gold(), true, this);
    m_status = textLine(QString(), NotchTheme::caption(), NotchTheme::secondaryLabel(), this);
    m_status->setAlignment(Qt::AlignRight);
    m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    line->addText(m_time);
    line->addText(m_tag);
    line->addStretch(1);
    line->addText(m_status);
    c->addLayout(line);
    // Too narrow for the whole line: the time draws smaller first; only then does the status
    // give way, then the tag.
    new GiveWay(this, line, {m_status, m_tag});

    m_blocks = new SessionBlocks({0, 8, NotchTheme::gold(), 7, 11}, this);
    c->addWidget(m_blocks, 0, Qt::AlignLeft);
    c->addStretch(1);

    PomodoroModel *model = models.pomodoro;
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_reset = circleButton(
        QStringLiteral("arrow.counterclockwise"), 28, NotchTheme::label(), NotchTheme::surfaceStrong(),
        QStringLiteral("Reset"),
        [model] {
            if (model)
                model->stop();
        },
        this);
    // The menu's own toggle: idle starts a counted work block whatever mode the focus tool
    // was left in, running pauses, paused resumes.
    m_play = circleButton(
        QStringLiteral("play.fill"), 34, Qt::black, NotchTheme::gold(), QStringLiteral("Start"),
        [model] {
            if (model)
                model->toggleFromMenu();
        },
        this);
    m_skip = circleButton(
        QStringLiteral("forward.fill"), 28, NotchTheme::label(), NotchTheme::surfaceStrong(), QStringLiteral("Skip"),
        [model] {
            if (model)
                model->finishPhase();
        },
        this);
    addRoundButtons(buttons, {m_reset, m_play, m_skip});
    buttons->addStretch(1);
    c->addLayout(buttons);

    if (model) {
        connect(model, &PomodoroModel::remainingChanged, this, &PomodoroCell::refreshTime);
        connect(model, &PomodoroModel::stateChanged, this, &PomodoroCell::refreshState);
        connect(model, &PomodoroModel::sessionsChanged, this, &PomodoroCell::refreshState);
    }
    refreshState();
}

void PomodoroCell::refreshTime()
{
    PomodoroModel *model = m_models.pomodoro;
    m_time->setText(model ? model->timeString() : PomodoroModel::formatTime(m_models.settings.focusMinutes() * 60.0));
    m_ring->setProgress(model ? model->progress() : 0);
}

void PomodoroCell::refreshState()
{
    PomodoroModel *model = m_models.pomodoro;
    const bool focus = !model || model->phase() == PomodoroModel::Phase::focus;
    const PomodoroModel::Status status = model ? model->status() : PomodoroModel::Status::idle;
    const QColor &tint = focus ? NotchTheme::gold() : NotchTheme::positive();
    m_ring->setTint(tint);
    m_tag->setText(focus ? QStringLiteral("Work") : QStringLiteral("Break"));
    m_tag->setColor(tint);
    switch (status) {
    case PomodoroModel::Status::idle:
        m_status->setText(QStringLiteral("Ready"));
        break;
    case PomodoroModel::Status::running:
        m_status->setText(QStringLiteral("Running"));
        break;
    case PomodoroModel::Status::paused:
        m_status->setText(QStringLiteral("Paused"));
        break;
    }
    const bool running = status == PomodoroModel::Status::running;
    m_play->setSystemName(running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(running ? QStringLiteral("Pause") : QStringLiteral("Start"));
    m_blocks->setCompleted(model ? int(model->sessionsToday().size()) : 0);
    refreshTime();
}

// --- Cursor mileage

CursorMileageRow::CursorMileageRow(const DashboardModels &models, NotchState &state, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
    , m_state(&state)
    , m_savedTimer(models.clock.createTimer(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolView(QStringLiteral("cursorarrow.motionlines"), 11, NotchTheme::teal(), this));
    m_distance = figureLine(NotchTheme::font(13, QFont::DemiBold), this, GiveWay::kWordsGoAt);
    row->addWidget(m_distance);
    m_cursor = new TextLine(QStringLiteral("cursor"), NotchTheme::caption(), NotchTheme::secondaryLabel(), this);
    row->addWidget(m_cursor);
    row->addStretch(1);
    m_save = circleButton(
        QStringLiteral("arrow.down.to.line"), 22, NotchTheme::secondaryLabel(), NotchTheme::surface(),
        QStringLiteral("Save the card to Downloads"), [this] { saveCard(); }, this);
    m_share = circleButton(
        QStringLiteral("square.and.arrow.up"), 22, NotchTheme::secondaryLabel(), NotchTheme::surface(),
        QStringLiteral("Share how far your cursor went today"), [this] { share(); }, this);
    addRoundButtons(row, {m_save, m_share});
    // Without the card's writer and share menu in the build the buttons would do nothing.
    m_save->setVisible(bool(models.saveMileageCard));
    m_share->setVisible(bool(models.shareMileage));
    new GiveWay(this, row, {m_cursor});
    m_savedTimer->setSingleShot(true);
    connect(m_savedTimer, &ClockTimer::timeout, this, [this] { setSaved(false); });
    if (models.mileage)
        connect(models.mileage, &Mileage::changed, this, &CursorMileageRow::refresh);
    refresh();
}

void CursorMileageRow::refresh()
{
    m_distance->setText(Mileage::format(m_models.mileage ? m_models.mileage->metersToday() : 0));
}

void CursorMileageRow::saveCard()
{
    if (!m_models.saveMileageCard || m_saving)
        return; // one card at a time
    DashboardModels::CardWrite write = m_models.saveMileageCard(m_models.mileage ? m_models.mileage->metersToday() : 0);
    if (!write)
        return;
    // Drawing and encoding the card takes up to a second: on the GUI thread the click went
    // unanswered that long, so it looked as if it needed a second one (which wrote a second card).
    m_saving = true;
    QPointer<QObject> self(this);
    ThreadHandoff::queue([](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); },
        [write = std::move(write), self] {
            const bool saved = write().has_value();
            ThreadHandoff::deliver(QCoreApplication::instance(), self, [self, saved] {
                auto *row = static_cast<CursorMileageRow *>(self.data());
                row->m_saving = false;
                if (!saved)
                    return; // a failed save shows nothing
                row->setSaved(true);
                // A second save restarts the 1.8 s, so its check mark is not cleared early by the first.
                row->m_savedTimer->start(kSavedMs);
            });
        });
}

void CursorMileageRow::setSaved(bool saved)
{
    m_saved = saved;
    m_save->setSystemName(saved ? QStringLiteral("checkmark") : QStringLiteral("arrow.down.to.line"));
    m_save->setTint(saved ? NotchTheme::teal() : NotchTheme::secondaryLabel());
    m_save->setToolTip(saved ? QStringLiteral("Saved to Downloads") : QStringLiteral("Save the card to Downloads"));
}

void CursorMileageRow::share()
{
    if (!m_models.shareMileage || !m_share->window()->isVisible())
        return;
    const QRect anchor(m_share->mapToGlobal(QPoint(0, 0)), m_share->size());
    QPointer<NotchState> state = m_state;
    // On the next turn of the event loop, never inside the click that asked.
    auto present = m_models.shareMileage;
    QMetaObject::invokeMethod(
        this,
        [present, anchor, state] {
            present(anchor, [state] {
                if (state)
                    state->collapse();
            });
        },
        Qt::QueuedConnection);
}

// --- Day progress

DayProgressCell::DayProgressCell(const DashboardModels &models, NotchState &state, QWidget *parent)
    : QWidget(parent)
    , m_models(models)
    , m_timer(models.clock.createTimer(this))
{
    auto *c = cellColumn(this, 5);
    // The working hours take the room the title leaves them: drawn smaller first, then cut to
    // their first figure ("9…"), never left out.
    m_window = new TextLine(QString(), NotchTheme::caption(), NotchTheme::secondaryLabel(), this);
    m_window->setMonospacedDigits(true);
    m_window->setMinimumScale(kHoursMinimumScale);
    m_window->setCutBetweenWords(true);
    LayoutMarks::allowElision(m_window);
    auto *title = new SectionTitle(QStringLiteral("Day Progress"), QStringLiteral("sunrise.fill"), m_window, this);
    title->setTrailingCutsFirst(true);
    c->addWidget(title);
    auto *line = new BaselineRow(6);
    m_amount = figureLine(figureFont(24), this, GiveWay::kWordsGoAt);
    m_label = new TextLine(QString(), NotchTheme::caption(), NotchTheme::secondaryLabel(), this);
    line->addText(m_amount);
    line->addText(m_label);
    line->addStretch(1);
    c->addLayout(line);
    // Without its label the amount could be read as the time to the start or to the end: it
    // draws smaller before the label goes.
    new GiveWay(this, line, {m_label});
    m_bar = new ThinBar(0, NotchTheme::gold(), 5, this);
    c->addWidget(m_bar);
    c->addStretch(1);
    m_mileage = new CursorMileageRow(models, state, this);
    c->addWidget(m_mileage);
    QFont italic = NotchTheme::font(11);
    italic.setItalic(true);
    m_tip = textLine(QString(), italic, NotchTheme::secondaryLabel(), this);
    // A tip is cut at its tail to its one line.
    LayoutMarks::allowElision(m_tip);
    c->addWidget(m_tip);

    m_timer->setSingleShot(false);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &ClockTimer::timeout, this, &DayProgressCell::refresh);
    connect(&models.settings, &AppSettings::workdayStartMinutesChanged, this, &DayProgressCell::refresh);
    connect(&models.settings, &AppSettings::workdayEndMinutesChanged, this, &DayProgressCell::refresh);
    refresh();
}

bool DayProgressCell::isRefreshing() const
{
    return m_timer->isActive();
}

void DayProgressCell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
    m_timer->start();
}

void DayProgressCell::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void DayProgressCell::refresh()
{
    const AppSettings &s = m_models.settings;
    const DayProgress dp = DayProgress::make(m_models.clock.now(), s.workdayStartMinutes(), s.workdayEndMinutes());
    const DashTexts::DayAmount amount = DashTexts::dayAmount(dp);
    m_window->setText(DashTexts::compactWindow(s.workdayStartMinutes(), s.workdayEndMinutes()));
    m_amount->setText(amount.amount);
    m_label->setText(amount.label);
    m_bar->setVisible(amount.showsBar);
    m_bar->setProgress(dp.fraction);
    m_tip->setText(dp.tip);
}

} // namespace Dashboard
