/*
 * Paints the agent usage page and keeps it in step with its model. The two columns and the header
 * actions are built once; afterwards the model's changed signal and each show of the page run
 * refresh(), which hands the current figures to small widgets that keep a copy and repaint. The
 * session rows are updated in place when the same sessions stand in the same places, and made anew
 * otherwise. Showing the page activates the model, hiding it deactivates it, and a one-second tick
 * repaints running rows without fetching figures. User actions go the other way: to the model for
 * a rescan, to the hook for alerts, to the desktop opener for a row.
 */
#include "agents/ui/ai_usage_view.h"

#include "agents/ai_format.h"
#include "agents/ai_usage_model.h"
#include "agents/ai_usage_texts.h"
#include "agents/claude_hooks.h"
#include "components/buttons.h"
#include "components/fader.h"
#include "components/gauge_painters.h"
#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/row_background.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "core/app_settings.h"
#include "core/locale_dates.h"
#include "core/notch_state.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop_opener.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QColor color(const Rgba &rgba)
{
    return NotchTheme::toQColor(rgba);
}

QFont roundedFigures(double size)
{
    return NotchTheme::font(size, QFont::DemiBold);
}

} // namespace

// "Current window", its level tag, the game chip and the usage line, above a thin bar.
class WindowStripWidget final : public QWidget
{
public:
    WindowStripWidget(NotchState &state, QWidget *parent)
        : QWidget(parent)
        , m_state(state)
    {
        m_chip = new ChipButton(
            ButtonLabel {QStringLiteral("Play while you wait"), QStringLiteral("gamecontroller.fill")}, false,
            [this] { m_state.setTab(Tab::game); }, this);
        m_chip->setToolTip(QStringLiteral("Zindle Run pauses the moment Claude needs you"));
        // Starts hidden and without a geometry: layoutChip() places it once setFigures() has shown
        // it.
        m_chip->hide();
        m_chipFade = std::make_unique<Fader>(m_chip);
        // The title row is as high as the chip, at least 28, and 12 more hold a 6 gap and the 6
        // high bar: with a chip of 24 the strip is 40 high, the row takes 0 to 28 and the bar 34
        // to 40.
        setFixedHeight(qMax(28, m_chip->sizeHint().height()) + 12);
    }

    void setFigures(const std::optional<AIBlockUsage> &block, bool showChip)
    {
        m_block = block;
        // Comes before layoutChip(), which skips a chip that is not visible.
        m_chipFade->setShown(showChip);
        layoutChip();
        update();
    }
    [[nodiscard]] ChipButton *chip() const { return m_chip; }

protected:
    void resizeEvent(QResizeEvent *) override { layoutChip(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The tag and both colours follow the uncapped progress, which is also asked for when
        // there is no window.
        const double p100 = AIUsageTexts::windowProgress(m_block);
        const QColor level = color(AIUsageTexts::levelColor(p100));
        const double rowH = height() - 12;
        const double cy = rowH / 2;
        p.setFont(NotchTheme::title());
        p.setPen(NotchTheme::label());
        const QString title = QStringLiteral("Current window");
        const double titleW = QFontMetricsF(NotchTheme::title()).horizontalAdvance(title);
        p.drawText(QRectF(0, 0, titleW + 1, rowH), Qt::AlignVCenter | Qt::AlignLeft, title);
        // Right edge of what stands at the left so far; the caption gets what remains beyond it.
        double used = titleW;
        if (m_block)
            used += 8 + StatusTag::paintPlain(p, titleW + 8, cy, AIUsageTexts::levelTag(p100), level);
        // The chip was placed after the title and the tag, so its right edge replaces the running
        // sum instead of adding to it.
        if (m_chip->isVisible())
            used = m_chip->geometry().right();
        p.setFont(NotchTheme::caption());
        p.setPen(NotchTheme::secondaryLabel());
        const QString caption = m_block ? AIUsageTexts::stripCaption(*m_block) : QStringLiteral("No active window");
        // The flexible space gives way first; then the caption's pieces, whole and from its start,
        // so the time the window resets stays longest and no figure is read cut.
        const double room = std::max(0.0, width() - used - 10);
        // With a width of 400 and 250 used, 140 is left after the gap of 10. A strip too narrow
        // for any caption gives 0, not a negative width.
        p.drawText(QRectF(width() - room, 0, room, rowH), Qt::AlignVCenter | Qt::AlignRight,
            wholePieces(caption, QStringLiteral(" \u00b7 "), QFontMetricsF(NotchTheme::caption()), room));
        ThinBarPainter bar;
        // A window over its budget fills the bar and no more: 1.3 is drawn as 1.0, while the tag
        // above still tells the level of 1.3.
        bar.progress = std::min(1.0, p100);
        bar.color = level;
        bar.height = 6;
        bar.paint(p, QRectF(0, height() - 6, width(), 6));
    }

private:
    // Repeats the arithmetic of paintEvent(): the same title, tag text and gaps of 8. A change to
    // one must be made in the other, or the chip will cover the tag or stand away from it.
    void layoutChip()
    {
        if (!m_chip->isVisible())
            return;
        const double titleW = QFontMetricsF(NotchTheme::title()).horizontalAdvance(QStringLiteral("Current window"));
        double x = titleW + 8;
        if (m_block)
            x += StatusTag::plainWidth(AIUsageTexts::levelTag(AIUsageTexts::windowProgress(m_block))) + 8;
        const QSize hint = m_chip->sizeHint();
        m_chip->setGeometry(int(x), (height() - 12 - hint.height()) / 2, hint.width(), hint.height());
    }

    NotchState &m_state;
    ChipButton *m_chip;
    // Destroyed with the strip's members, before QWidget deletes the child chip, so the fader does
    // not outlive the chip it was given.
    std::unique_ptr<Fader> m_chipFade;
    std::optional<AIBlockUsage> m_block;
};

// Seven bars with narrow weekday letters; today's bar in the accent colour.
class WeekChartWidget final : public QWidget
{
public:
    WeekChartWidget(const Clock &clock, QWidget *parent)
        : QWidget(parent)
        , m_clock(clock)
    {
        setFixedHeight(88);
    }
    void setDays(const QList<AIDayTotals> &days)
    {
        m_days = days;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Also keeps the column width below from dividing by zero.
        if (m_days.isEmpty())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qint64 peak = AIUsageTexts::peak(m_days);
        const double gap = 8;
        const int n = int(m_days.size());
        // Seven columns have six gaps: a width of 258 leaves 210, so 30 for each, and a bar of 18
        // stands 6 in from its column's edge.
        const double colW = (width() - gap * (n - 1)) / n;
        const QFontMetricsF fm(NotchTheme::micro());
        const double labelH = fm.height();
        const double barBottom = height() - labelH - 5;
        // Read at each paint, not when the days were set. If none of the days held is today's
        // date, no bar is highlighted.
        const QDate today = m_clock.now().date();
        for (int i = 0; i < n; ++i) {
            const AIDayTotals &d = m_days[i];
            const bool isToday = d.date.date() == today;
            // The cap keeps the tallest bar inside the widget: with a label height of 13,
            // barBottom is 88 - 13 - 5 = 70.
            const double h = std::min(70.0, AIUsageTexts::barHeight(d.tokens, peak));
            const double x = i * (colW + gap);
            const double barW = std::min(colW, 18.0);
            const QRectF bar(x + (colW - barW) / 2, barBottom - h, barW, h);
            p.setPen(Qt::NoPen);
            p.setBrush(isToday ? NotchTheme::purple() : NotchTheme::surfaceStrong());
            // The radius is half of the shorter side, so a bar 4 high is rounded by 2 and not by
            // the 9 its width would ask for.
            p.drawRoundedRect(bar, std::min(barW, h) / 2, std::min(barW, h) / 2);
            p.setFont(NotchTheme::micro());
            p.setPen(isToday ? NotchTheme::label() : NotchTheme::tertiaryLabel());
            const QString day = LocaleDates::format(d.date.date(), "EEEEE"); // narrow: one letter in most languages
            p.drawText(QRectF(x, height() - labelH, colW, labelH), Qt::AlignCenter, day);
        }
    }

private:
    const Clock &m_clock;
    QList<AIDayTotals> m_days;
};

// A short caption that wraps when the column is narrow.
class FootnoteWidget final : public QWidget
{
public:
    FootnoteWidget(QString text, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
    {
        // The text's width must not set a minimum for the column, so the horizontal size hint is
        // ignored; the height is reserved for two lines whether or not the text wraps.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(2 * QFontMetricsF(NotchTheme::caption()).height())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(NotchTheme::caption());
        p.setPen(NotchTheme::tertiaryLabel());
        // Aligned to the bottom, so a text that fits on one line sits on the lower of the two
        // reserved lines.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
};

// "Today    1.23M   $4.56"
class StatRowWidget final : public QWidget
{
public:
    StatRowWidget(QString label, QWidget *parent)
        : QWidget(parent)
        , m_label(std::move(label))
    {
        setFixedHeight(22);
    }
    void setValues(qint64 tokens, double cost)
    {
        m_tokens = tokens;
        m_cost = cost;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(NotchTheme::body());
        p.setPen(NotchTheme::secondaryLabel());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        // The cost keeps its usual column but widens leftwards for large sums, so it is never cut.
        const QFont figures = roundedFigures(13);
        const QString cost = AIFormat::cost(m_cost);
        // A sum 34 wide keeps the column of 58; one 90 wide gets 91, the extra 1 keeping rounding
        // from cutting the last digit.
        const double costW = std::max(58.0, std::ceil(QFontMetricsF(figures).horizontalAdvance(cost)) + 1);
        p.setFont(figures);
        p.setPen(NotchTheme::secondaryLabel());
        p.drawText(QRectF(width() - 2 - costW, 0, costW, height()), Qt::AlignVCenter | Qt::AlignRight, cost);
        p.setPen(NotchTheme::label());
        // The tokens end 6 before the cost column, whatever its width: in a row 200 wide with a
        // cost column of 58, the cost spans 140 to 198 and the tokens end at 134.
        p.drawText(QRectF(0, 0, std::max(0.0, width() - 2 - costW - 6), height()), Qt::AlignVCenter | Qt::AlignRight,
            AIFormat::tokens(m_tokens));
    }

private:
    QString m_label;
    qint64 m_tokens = 0;
    double m_cost = 0;
};

// One session: the agent tile, project and tags over the latest prompt, and the figures.
class SessionRowWidget final : public QWidget
{
public:
    // The row keeps its own copy of the session, so it does not depend on the model's list; the
    // opener and the clock are references and must outlive the row.
    SessionRowWidget(AgentSession session, DesktopOpener &opener, const Clock &clock, QWidget *parent)
        : QWidget(parent)
        , m_opener(opener)
        , m_clock(clock)
        , m_session(std::move(session))
    {
        setObjectName(QStringLiteral("sessionRow"));
        // The agent's own words and names, each on its one line.
        LayoutMarks::allowElision(
            this, {QStringLiteral("project"), QStringLiteral("branch"), QStringLiteral("prompt")});
        const double caption = QFontMetricsF(NotchTheme::caption()).height();
        // Room for the right column's three lines, two gaps of 3 and 6 of margin: a caption height
        // of 15 gives 57. The minimum of 42 keeps the tile and its dot, which reaches down to 41,
        // inside the row.
        setFixedHeight(int(std::ceil(std::max(42.0, 3 * caption + 2 * 3 + 6))));
    }
    void setSession(const AgentSession &s)
    {
        m_session = s;
        update();
    }
    [[nodiscard]] const AgentSession &session() const { return m_session; }
    [[nodiscard]] bool isRunning() const { return m_session.state == AgentSession::State::running; }
    // Shared by the context menu and AIUsageView::triggerRowAction(), so the item numbers must
    // match the menu's order. Any other number, or a session without a folder, does nothing.
    void runAction(int item)
    {
        if (item == 0)
            m_opener.revealFiles({m_session.logPath});
        else if (item == 1 && !m_session.cwd.isEmpty())
            m_opener.openFile(m_session.cwd);
    }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Reveal log in file manager"), this, [this] { runAction(0); });
        menu.addAction(QStringLiteral("Open project folder"), this, [this] { runAction(1); });
        menu.exec(event->globalPos());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AgentSession &s = m_session;
        // Agent tile with the running dot.
        const QRectF tile(0, 4, 34, 34);
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::surfaceStrong());
        p.drawRoundedRect(tile, 9, 9);
        Icons::paint(p, tile, QStringLiteral("terminal"), 14, color(AIUsageTexts::toolTint(s.tool)));
        if (isRunning()) {
            // Hangs over the tile's lower right corner by 3: the tile ends at 34 and 38, so the
            // dot spans 28 to 37 across and 32 to 41 down.
            const QRectF dot(tile.right() - 9 + 3, tile.bottom() - 9 + 3, 9, 9);
            p.setBrush(NotchTheme::positive());
            p.drawEllipse(dot);
            p.setPen(QPen(NotchTheme::panelBottom(), 1.5));
            p.setBrush(Qt::NoBrush);
            // Inset by half the pen's width of 1.5, so the ring in the panel's colour stays within
            // the dot's 9 by 9.
            p.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
        }

        // Right column first: the middle gets what is left.
        const QString duration = AIFormat::duration(s.activeSecondsAt(m_clock.now()));
        const QString msgs = AIUsageTexts::messagesLine(s);
        const QString cost = AIFormat::cost(s.cost);
        const QFontMetricsF cap(NotchTheme::caption());
        const QFont costFont = roundedFigures(12);
        // All three lines share the width of the widest, which makes their right edges line up and
        // tells the middle where it must end.
        const double rightW = std::max({cap.horizontalAdvance(duration), cap.horizontalAdvance(msgs),
            QFontMetricsF(costFont).horizontalAdvance(cost)});
        const double rightX = width() - rightW;
        p.setFont(NotchTheme::caption());
        p.setPen(NotchTheme::secondaryLabel());
        const double lh = cap.height();
        p.drawText(QRectF(rightX, 2, rightW, lh), Qt::AlignRight | Qt::AlignVCenter, duration);
        p.drawText(QRectF(rightX, 2 + lh + 3, rightW, lh), Qt::AlignRight | Qt::AlignVCenter, msgs);
        p.setFont(costFont);
        p.setPen(NotchTheme::label());
        p.drawText(QRectF(rightX, 2 + 2 * (lh + 3), rightW, lh), Qt::AlignRight | Qt::AlignVCenter, cost);

        const double x0 = tile.right() + 12;
        // With a row of 400 and a right column of 60, rightX is 340 and the middle spans 46 to
        // 332, so 286. A very narrow row gives 0.
        const double midW = std::max(0.0, rightX - 8 - x0);
        p.save();
        // Clips whatever still overruns the middle, so it cannot run into the right column;
        // restore() at the end lifts the clip.
        p.setClipRect(QRectF(x0, 0, midW, height()));
        const QFontMetricsF titleFm(NotchTheme::rowTitle());
        const double row1H = 20;
        p.setFont(NotchTheme::rowTitle());
        p.setPen(NotchTheme::label());
        // The name may take at most half of the middle, 143 of 286, so that a long one leaves room
        // for the tags.
        const QString project
            = LayoutMarks::elided(this, s.projectName, titleFm, Qt::ElideRight, midW * 0.5, QStringLiteral("project"));
        // Measured after the elision, so the tags follow the text really drawn.
        const double projectW = titleFm.horizontalAdvance(project);
        p.drawText(QRectF(x0, 2, projectW + 1, row1H), Qt::AlignVCenter | Qt::AlignLeft, project);
        double x = x0 + projectW + 6;
        const double cy = 2 + row1H / 2;
        const double end = x0 + midW;
        // A tag is drawn whole or not at all, the later ones giving way first.
        bool room = true;
        // Once a tag does not fit, room stays false for the rest. With end at 332 and x at 300, a
        // tag of 40 is left out, and so is a following one of 20 that would have fitted; otherwise
        // the tags shown would depend on their lengths and not on their order.
        const auto tag = [&](const QString &text, const QColor &tint) {
            room = room && x + StatusTag::plainWidth(text) <= end;
            if (room)
                x += StatusTag::paintPlain(p, x, cy, text, tint) + 6;
        };
        tag(AIUsageTexts::stateText(s.state), color(AIUsageTexts::stateColor(s.state)));
        tag(s.modelFamily, color(AIUsageTexts::modelColor(s.modelFamily)));
        tag(AIUsageTexts::toolTag(s.tool), NotchTheme::grey());
        // The branch comes last: every tag must have fitted, and there must be space for the
        // icon's 15 and at least an ellipsis, or an icon would stand without text.
        if (room && s.branch && x + 15 + cap.horizontalAdvance(QStringLiteral("\u2026")) <= end) {
            Icons::paint(p, QRectF(x, cy - 6, 12, 12), QStringLiteral("arrow.triangle.branch"), 10,
                NotchTheme::secondaryLabel());
            x += 15;
            p.setFont(NotchTheme::caption());
            p.setPen(NotchTheme::secondaryLabel());
            p.drawText(QRectF(x, 2, std::max(0.0, end - x), row1H), Qt::AlignVCenter | Qt::AlignLeft,
                LayoutMarks::elided(
                    this, *s.branch, cap, Qt::ElideRight, std::max(0.0, end - x), QStringLiteral("branch")));
        }
        const QFont promptFont = NotchTheme::font(12);
        p.setFont(promptFont);
        p.setPen(NotchTheme::secondaryLabel());
        // A session without a recorded prompt shows its title on this line.
        const QString prompt = s.lastPrompt ? *s.lastPrompt : s.title;
        p.drawText(QRectF(x0, 2 + row1H + 3, midW, QFontMetricsF(promptFont).height()),
            Qt::AlignVCenter | Qt::AlignLeft,
            LayoutMarks::elided(
                this, prompt, QFontMetricsF(promptFont), Qt::ElideRight, midW, QStringLiteral("prompt")));
        p.restore();
    }

private:
    DesktopOpener &m_opener;
    const Clock &m_clock;
    AgentSession m_session;
};

// The columns and the header come first because refreshBell() and refresh() write to their
// widgets, and the tick comes before refresh() because that starts or stops it. The page keeps
// references to all five services, so they must outlive it.
AIUsageView::AIUsageView(AIUsageModel &model, AgentHooks &hooks, DesktopOpener &opener, NotchState &state,
    AppSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_hooks(hooks)
    , m_opener(opener)
    , m_state(state)
    , m_settings(settings)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The left column gets no stretch because resizeEvent() fixes its size; the figures take the
    // rest.
    row->addWidget(buildSessionColumn(), 0, Qt::AlignTop);
    row->addSpacing(14);
    row->addWidget(new HairlineV(this));
    row->addSpacing(14);
    row->addWidget(buildFiguresColumn(), 1);
    addHeaderActions();

    // One tick for the page: running rows count up each second.
    m_tick = new QTimer(this);
    // Sets the interval without starting: refresh() starts the tick when a session is running and
    // the page is visible.
    m_tick->setInterval(1000);
    // Repainting is enough to make the duration grow, since the row works it out from the clock at
    // each paint through activeSecondsAt().
    connect(m_tick, &QTimer::timeout, this, [this] {
        for (SessionRowWidget *r : std::as_const(m_rows))
            if (r->isRunning())
                r->update();
    });

    connect(&m_model, &AIUsageModel::changed, this, &AIUsageView::refresh);
    // The bell's state is asked from the hook and not remembered by the page, so it is right from
    // the first paint.
    m_alertsOn = m_hooks.isInstalled();
    refreshBell();
    refresh();
}

// The current window's strip above the sessions, or the empty state when there are none.
QWidget *AIUsageView::buildSessionColumn()
{
    m_left = new QWidget(this);
    auto *left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(10);
    m_strip = new WindowStripWidget(m_state, m_left);
    left->addWidget(m_strip);
    m_empty = new EmptyState(QStringLiteral("sparkles"), QStringLiteral("No agent sessions today"),
        QStringLiteral("Start Claude Code, Codex or Gemini CLI in a terminal"), m_left);
    // The empty state and the scroll area below both stretch, but refresh() shows one of them at a
    // time, so the visible one fills the space under the strip.
    left->addWidget(m_empty, 1);
    m_scroll = new QScrollArea(m_left);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the list follow the viewport's width, so the rows reflow instead of scrolling
    // sideways.
    m_scroll->setWidgetResizable(true);
    // Made without a parent: setWidget() below hands it to the scroll area, which then owns it.
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(2);
    m_listLayout->setSizeConstraint(QLayout::SetMinimumSize); // the list scrolls rather than squeezes rows
    m_scroll->setWidget(m_list);
    // The panel shows through: neither the viewport nor the list paints a background (set after
    // setWidget, which turns the list's filling on).
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    left->addWidget(m_scroll, 1);
    return m_left;
}

// The last seven days' chart and the figures of today and of the week.
QWidget *AIUsageView::buildFiguresColumn()
{
    auto *rightWidget = new QWidget(this);
    auto *right = new QVBoxLayout(rightWidget);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(10);
    right->addWidget(new Eyebrow(QStringLiteral("Last 7 days"), rightWidget));
    m_chart = new WeekChartWidget(m_model.clock(), rightWidget);
    right->addWidget(m_chart);
    m_todayRow = new StatRowWidget(QStringLiteral("Today"), rightWidget);
    m_weekRow = new StatRowWidget(QStringLiteral("7 days"), rightWidget);
    m_todayRow->setObjectName(QStringLiteral("todayFigures"));
    m_weekRow->setObjectName(QStringLiteral("weekFigures"));
    right->addWidget(m_todayRow);
    right->addWidget(m_weekRow);
    // Takes up the spare height and so pushes the footnote to the bottom.
    right->addStretch(1);
    right->addWidget(new FootnoteWidget(QStringLiteral("Costs are estimates at API list prices"), rightWidget));
    // The contents' width hints are ignored, so long figures cannot push the session column aside.
    rightWidget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return rightWidget;
}

// Header actions: the window pill, the alerts bell and rescan.
void AIUsageView::addHeaderActions()
{
    m_actions = new QWidget(this);
    // A child of the page that is in none of its layouts, so it would appear over the page's
    // corner; it stays hidden until the header has it.
    m_actions->hide();
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    // The label is a placeholder until the constructor's refresh() writes the current window into
    // it.
    m_pill = new ChipButton(
        ButtonLabel {QStringLiteral("No active window"), QStringLiteral("gauge.with.needle")}, false,
        [this] { m_model.rescan(); }, m_actions);
    m_pill->setToolTip(QStringLiteral("Tokens used in the current 5-hour Claude Code window"));
    // Made in the off state without a tooltip; refreshBell() sets icon, tint and tooltip together.
    m_bell = new CircleIconButton(
        {QStringLiteral("bell"), 32, NotchTheme::label(), NotchTheme::surfaceStrong(), {}}, [this] { toggleAlerts(); },
        m_actions);
    auto *rescan = new CircleIconButton(
        {QStringLiteral("arrow.clockwise"), 32, NotchTheme::label(), NotchTheme::surfaceStrong(),
            QStringLiteral("Rescan logs")},
        [this] { m_model.rescan(); }, m_actions);
    actions->addWidget(m_pill);
    actions->addWidget(m_bell);
    actions->addWidget(rescan);
    // Needs the finished m_actions, and must exist before the first refresh(), which sets the
    // subtitle through it.
    m_header = new PanelHeaderBinding(this, m_state, AIUsageTexts::subtitle(m_model.figures()), m_actions);
}

AIUsageView::~AIUsageView() = default;

void AIUsageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show while the model is already active does not rescan the logs again. The timers are
    // scheduled after setActive(), here and in hideEvent(), so that they follow the new state.
    if (!m_model.isActive()) {
        m_model.setActive(true);
        m_model.scheduleTimers();
        m_model.rescan();
    }
    // The hook may have been installed or removed elsewhere while the page was hidden, so its
    // state is read again.
    m_alertsOn = m_hooks.isInstalled();
    refreshBell();
    // Besides the figures, this starts the tick that hideEvent() stopped, if a session is running.
    refresh();
}

void AIUsageView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing starts it again while the page is hidden, since refresh() also checks isVisible().
    m_tick->stop();
    if (m_model.isActive()) {
        m_model.setActive(false);
        m_model.scheduleTimers();
    }
}

void AIUsageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Seven tenths of the page less the 14 of spacing before the hairline: a page 800 wide gives
    // 560 - 14 = 546. Below a width of 20 the result would be negative, so it stops at 0.
    m_left->setFixedWidth(std::max(0, int(width() * 0.7) - 14));
    // The column is aligned to the top in its layout, which therefore does not stretch it; its
    // height has to be set here.
    m_left->setFixedHeight(height());
}

void AIUsageView::toggleAlerts()
{
    // Errors are dropped here: the bell shows what the hook really is afterwards.
    if (m_alertsOn)
        (void)m_hooks.uninstall();
    else
        (void)m_hooks.install();
    m_alertsOn = m_hooks.isInstalled();
    refreshBell();
}

// Shows m_alertsOn as it stands and does not ask the hook, so callers update the flag first.
void AIUsageView::refreshBell()
{
    m_bell->setSystemName(m_alertsOn ? QStringLiteral("bell.badge.fill") : QStringLiteral("bell"));
    m_bell->setTint(m_alertsOn ? NotchTheme::orange() : NotchTheme::label());
    m_bell->setToolTip(m_alertsOn ? QStringLiteral("Claude Code alerts are on. Click to turn off.")
                                  : QStringLiteral("Flash the notch when Claude Code needs your input"));
}

void AIUsageView::refresh()
{
    const AIUsageFigures &f = m_model.figures();
    m_header->setSubtitle(AIUsageTexts::subtitle(f));
    m_pill->setLabel(
        ButtonLabel {AIUsageTexts::pillText(f.block, m_model.clock().now()), QStringLiteral("gauge.with.needle")});
    bool running = false;
    // Waiting sessions do not count: neither the game chip nor the tick is for them.
    for (const AgentSession &s : f.sessions)
        running = running || s.state == AgentSession::State::running;
    m_strip->setFigures(f.block, running && m_settings.enabledTabs().contains(Tab::game));
    m_chart->setDays(f.last7Days);
    m_todayRow->setValues(f.today.tokens(), f.today.cost);
    m_weekRow->setValues(AIUsageTexts::weekTokens(f.last7Days), AIUsageTexts::weekCost(f.last7Days));
    m_empty->setVisible(f.sessions.isEmpty());
    m_scroll->setVisible(!f.sessions.isEmpty());
    rebuildRows();
    // Starting a timer that already runs restarts its second, so a refresh can delay the next tick
    // by up to that long.
    if (running && isVisible())
        m_tick->start();
    else
        m_tick->stop();
}

void AIUsageView::triggerRowAction(int row, int item)
{
    // The row counts in display order, active sessions first, and not in the model's order. A
    // number out of range is ignored.
    if (row >= 0 && row < m_rows.size())
        m_rows[row]->runAction(item);
}

void AIUsageView::rebuildRows()
{
    const auto &sessions = m_model.figures().sessions;
    // Active sessions first, then the finished ones, each group in the model's order.
    QList<const AgentSession *> ordered;
    // The list holds pointers into the model's figures, so it must not be kept beyond this call;
    // each row gets a copy.
    for (const AgentSession &s : sessions)
        if (s.state != AgentSession::State::done)
            ordered.append(&s);
    const qsizetype activeCount = ordered.size();
    for (const AgentSession &s : sessions)
        if (s.state == AgentSession::State::done)
            ordered.append(&s);

    // The same sessions in the same places: update the rows in place (hover and menus survive).
    bool same = ordered.size() == m_rows.size() && m_activeRows == activeCount;
    // The sizes were compared first, which keeps the index in range. The count of active sessions
    // matters too: when the second of two running sessions finishes, the ids keep their order, but
    // the "Recent" heading has to move up between them.
    for (qsizetype i = 0; same && i < ordered.size(); ++i)
        same = m_rows[i]->session().id == ordered[i]->id;
    if (same) {
        for (qsizetype i = 0; i < ordered.size(); ++i)
            m_rows[i]->setSession(*ordered[i]);
        return;
    }

    // takeAt() hands over the layout item, so it is deleted here; its widget is a separate object
    // and goes later, as one of its own events may still be under way. Spacings have no widget.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // The old pointers lead to rows about to be deleted, so they are dropped before anything can
    // call through them.
    m_rows.clear();
    m_activeRows = activeCount;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        // Reached when there is a finished session: with 2 active of 5 the heading comes before
        // the third row, with 3 of 3 it never does. With none active it comes first and needs no
        // gap above.
        if (i == activeCount) {
            if (activeCount > 0)
                m_listLayout->addSpacing(6);
            m_listLayout->addWidget(new Eyebrow(QStringLiteral("Recent"), m_list));
            m_listLayout->addSpacing(2);
        }
        auto *row = new SessionRowWidget(*ordered[i], m_opener, m_model.clock(), nullptr);
        m_rows.append(row);
        m_listLayout->addWidget(new RowBackground(row, false, true, m_list));
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    m_listLayout->addStretch(1);
}
