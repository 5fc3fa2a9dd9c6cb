/*
 * Builds the page that lists running dev servers and lets the user open, stop or rescan them. A
 * change in the monitor's list throws away the rows and builds them again, while a change in what
 * is being stopped only swaps the button and spinner in the rows already there. A click on Stop
 * goes from the row through the page to the monitor, and the page remembers that server so that
 * the next rebuild can leave a dimmed row at its port. The remembered servers are dropped once the
 * pointer leaves the list or the page hides. The page also marks the monitor active for as long as
 * it is shown.
 */
#include "tools/ui/dev_servers_view.h"

#include "components/animation.h"
#include "components/buttons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/row_background.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "platform/desktop/desktop_opener.h"
#include "tools/dev_server_monitor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPortWidth = 72;
constexpr double kPortFont = 17;
constexpr int kStopSide = 30;
constexpr int kRescanSide = 32;

// One caption line cut in the middle, so both the start of a folder and its last part show.
class MiddleCutLine final : public QWidget
{
public:
    MiddleCutLine(QString text, QColor color, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
        , m_color(std::move(color))
    {
        // The layout ignores the text's width here, so a long folder cannot widen the row; the
        // line takes the width it gets and shown() cuts the text to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        LayoutMarks::allowElision(this);
    }
    // Worked out from the current width on each call, so painting and DevServerRow::shownDetail()
    // agree after a resize.
    [[nodiscard]] QString shown() const
    {
        return QFontMetricsF(NotchTheme::caption()).elidedText(m_text, Qt::ElideMiddle, width());
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF fm(NotchTheme::caption());
        // Rounded up so that a line given exactly this width is not cut for a fraction of a pixel:
        // an advance of 101.2 asks for 102.
        return {int(std::ceil(fm.horizontalAdvance(m_text))), int(std::ceil(fm.height()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(NotchTheme::caption());
        p.setPen(m_color);
        const QString text = shown();
        if (text != m_text)
            LayoutMarks::noteElided(this);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    QString m_text;
    QColor m_color;
};

// A small turning arc while a stop is under way.
class StopSpinner final : public QWidget
{
public:
    explicit StopSpinner(QWidget *parent)
        : QWidget(parent)
        , m_frames([this](double seconds) {
            // One full turn a second, kept below 360: from 350 degrees, a frame of 0.05 s adds 18
            // and gives 8.
            m_angle = std::fmod(m_angle + seconds * 360.0, 360.0);
            update();
            return true;
        })
    {
        setFixedSize(kStopSide, kStopSide);
    }

protected:
    // The frames run only while the spinner is visible. Each row creates it hidden, so rows with
    // no stop under way cause no repaints.
    void showEvent(QShowEvent *) override { m_frames.start(); }
    void hideEvent(QHideEvent *) override { m_frames.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 8 on each side leaves a ring 14 wide inside the 30 wide square.
        const QRectF ring = QRectF(rect()).adjusted(8, 8, -8, -8);
        p.setPen(QPen(NotchTheme::surfaceStrong(), 2));
        p.drawEllipse(ring);
        p.setPen(QPen(NotchTheme::secondaryLabel(), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. The minus
        // sign makes the 100 degree arc turn clockwise: at an angle of 90 it starts at six
        // o'clock.
        p.drawArc(ring, int(-m_angle * 16), 100 * 16);
    }

private:
    double m_angle = 0;
    Anim::FrameCallback m_frames;
};

} // namespace

DevServerRow::DevServerRow(DevServer server, DevServerMonitor &monitor, DesktopOpener &opener,
    std::function<void(const DevServer &)> stop, bool stopped, QWidget *parent)
    : QWidget(parent)
    , m_server(std::move(server))
{
    // The `server` parameter has been moved into m_server by now, so everything below reads the
    // member.
    const QString home = monitor.home();
    const QColor ink = stopped ? NotchTheme::tertiaryLabel() : NotchTheme::label();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 8, 6, 8);
    row->setSpacing(12);

    m_port = new TextLine(
        QLatin1Char(':') + QString::number(m_server.port), NotchTheme::font(kPortFont, QFont::Bold), ink, this);
    // One width for all ports makes the project names start at the same place in every row.
    m_port->setFixedWidth(kPortWidth);
    row->addWidget(m_port, 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_project = new TextLine(m_server.project(home), NotchTheme::rowTitle(), ink, this);
    titleRow->addWidget(m_project, 0, Qt::AlignVCenter);
    if (const auto tag = DevServerTexts::tag(m_server, home)) {
        m_tag = new StatusTag(*tag, stopped ? NotchTheme::tertiaryLabel() : NotchTheme::teal(), false, this);
        titleRow->addWidget(m_tag, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    // A stopped row is dimmed whole: its detail line too.
    m_detail = new MiddleCutLine(DevServerTexts::detailLine(m_server, home),
        stopped ? NotchTheme::tertiaryLabel() : NotchTheme::secondaryLabel(), this);
    text->addWidget(m_detail);
    row->addLayout(text, 1);
    row->addSpacing(8);

    // Returning here leaves m_open, m_stop and m_spinner null, and isStopped() goes by
    // m_stoppedMark being set. Code that uses the buttons has to allow for null.
    if (stopped) {
        m_stoppedMark
            = new TextLine(QStringLiteral("Stopped"), NotchTheme::caption(), NotchTheme::tertiaryLabel(), this);
        m_stoppedMark->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(m_stoppedMark, 0, Qt::AlignVCenter);
        return;
    }

    if (DevServerRules::hasWebPage(m_server.kind)) {
        // The address is captured by value because the click comes long after this constructor
        // ends. The opener is captured by reference and has to outlive the row.
        const QUrl url = m_server.url();
        m_open = new ChipButton(
            {QStringLiteral("Open"), QString()}, false, [&opener, url] { opener.openUrl(url); }, this);
        m_open->setToolTip(DevServerTexts::openHelp(m_server));
        row->addWidget(m_open, 0, Qt::AlignVCenter);
    }

    // A container's row keeps its Stop button, but grey and disabled, with the tooltip from
    // stopHelp().
    const bool container = DevServerRules::isContainer(m_server.kind);
    const DevServer copy = m_server;
    m_stop = new CircleIconButton(
        {QStringLiteral("stop.fill"), double(kStopSide),
            container ? NotchTheme::tertiaryLabel() : NotchTheme::negative(), NotchTheme::surfaceStrong(),
            DevServerTexts::stopHelp(m_server)},
        [stop = std::move(stop), copy] { stop(copy); }, this);
    m_stop->setEnabled(!container);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    m_spinner = new StopSpinner(this);
    m_spinner->hide();
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    // A rebuild can replace a row in the middle of a stop, so the new row takes its first state
    // from the monitor instead of waiting for the next stoppingChanged.
    setStopping(monitor.stopping().contains(m_server.port));
}

void DevServerRow::setStopping(bool stopping)
{
    // A stopped row has neither button nor spinner. Both are made together, so this one test
    // covers both.
    if (!m_stop)
        return;
    m_stop->setVisible(!stopping);
    m_spinner->setVisible(stopping);
}

QString DevServerRow::shownDetail() const
{
    // The cast holds because the constructor puts nothing but a MiddleCutLine in m_detail; the
    // header can only name it as a QWidget, since the class is local to this source.
    return static_cast<const MiddleCutLine *>(m_detail)->shown();
}

DevServersView::DevServersView(DevServerMonitor &monitor, DesktopOpener &opener, NotchState &state, QWidget *parent)
    : QWidget(parent)
    , m_monitor(monitor)
    , m_opener(opener)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_empty = new EmptyState(QStringLiteral("server.rack"), QStringLiteral("No dev servers running"),
        QStringLiteral("Start one in your terminal, like npm run dev, and it shows up here."), this);
    column->addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so long details are cut in the middle rather than
    // scrolled sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(2);
    // This stretch stays the last item and keeps a short list at the top; rebuild() inserts the
    // rows before it.
    m_list->addStretch(1);
    m_scroll->setWidget(list);
    // The panel shows through (set after setWidget, which turns the fill on).
    m_scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // Watching the whole area, not single rows, means that moving from one row to another does not
    // count as leaving the list.
    m_scroll->installEventFilter(this);
    column->addWidget(m_scroll);

    m_actions = new QWidget(this);
    m_actions->hide();
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    m_rescan = new CircleIconButton(
        {QStringLiteral("arrow.clockwise"), double(kRescanSide), NotchTheme::label(), NotchTheme::surfaceStrong(),
            QStringLiteral("Scan again")},
        [this] { m_monitor.refresh(); }, m_actions);
    actions->addWidget(m_rescan);
    m_header = new PanelHeaderBinding(this, state, subtitle(), m_actions);

    connect(&m_monitor, &DevServerMonitor::serversChanged, this, &DevServersView::rebuild);
    connect(&m_monitor, &DevServerMonitor::stoppingChanged, this, &DevServersView::updateStopping);
    // The signals report later changes only, so the first fill is done by hand. It has to come
    // after m_header is made, because rebuild() sets the subtitle.
    rebuild();
}

DevServersView::~DevServersView()
{
    // A page destroyed while shown does not reach its own hideEvent(), so the monitor is released
    // here.
    if (m_watching)
        m_monitor.setActive(false);
}

QWidget *DevServersView::listArea() const
{
    return m_scroll;
}

QString DevServersView::subtitle() const
{
    return DevServerTexts::subtitle(m_monitor.servers().size());
}

void DevServersView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt can send another show event to a page that is already shown, for example when its window
    // is restored. The flag keeps setActive(true) and setActive(false) in pairs.
    if (!m_watching) {
        m_watching = true;
        m_monitor.setActive(true);
    }
}

void DevServersView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_watching) {
        m_watching = false;
        m_monitor.setActive(false);
    }
    // A hide may come without a leave event, and a flag left set would let rebuild() keep stopped
    // rows with no pointer there.
    m_pointerOnList = false;
    letGoOfStopped();
}

bool DevServersView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll) {
        if (event->type() == QEvent::Enter) {
            m_pointerOnList = true;
        } else if (event->type() == QEvent::Leave) {
            m_pointerOnList = false;
            letGoOfStopped();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DevServersView::stopFromRow(const DevServer &server)
{
    // The click itself says where the pointer is.
    m_pointerOnList = true;
    // At most one remembered server per port: when a second server on the same port is stopped, it
    // replaces the first.
    m_stopped.removeIf([&](const DevServer &s) { return s.port == server.port; });
    m_stopped.append(server);
    // Called last, so that the server is already remembered if the monitor reports a changed list
    // during this call.
    m_monitor.stop(server);
}

void DevServersView::letGoOfStopped()
{
    if (m_stopped.isEmpty())
        return;
    m_stopped.clear();
    // Called while Qt hands out the pointer's leave or a hide, walking widgets that include the
    // rows: they must outlive that walk, so the list is rebuilt after it.
    QMetaObject::invokeMethod(this, &DevServersView::rebuild, Qt::QueuedConnection);
}

void DevServersView::rebuild()
{
    // Deleting the background deletes the row inside it and takes the item out of the layout,
    // which leaves just the stretch. The pointers in m_rows dangle from here until the clear.
    for (DevServerRow *row : std::as_const(m_rows))
        delete row->parentWidget(); // the row's background
    m_rows.clear();
    // The monitor's list, with the servers stopped from here that have gone put back at their
    // place (the list is in port order). A new server on such a port takes its row.
    struct Entry
    {
        DevServer server;
        bool stopped = false;
    };
    QList<Entry> entries;
    for (const DevServer &server : m_monitor.servers())
        entries.append({server, false});
    if (m_pointerOnList) {
        for (const DevServer &gone : std::as_const(m_stopped)) {
            // Finds the first entry at or above the port that went. With 3000 and 8080 running and
            // 5173 gone, it stops at 8080 and the dimmed row goes in between; with nothing higher,
            // it goes at the end.
            const auto at = std::find_if(
                entries.cbegin(), entries.cend(), [&](const Entry &e) { return e.server.port >= gone.port; });
            // The port is still in the monitor's list, either because the stop has not finished or
            // because a new server took it, so the live row stands.
            if (at != entries.cend() && at->server.port == gone.port)
                continue;
            entries.insert(at - entries.cbegin(), Entry {gone, true});
        }
    } else {
        // Forgotten for good, so that these rows do not come back when the pointer returns.
        m_stopped.clear();
    }
    // Kept rows count here: after the last server is stopped, its dimmed row stays up instead of
    // the empty state, although the subtitle counts only the monitor's servers.
    m_empty->setVisible(entries.isEmpty());
    m_scroll->setVisible(!entries.isEmpty());
    for (const Entry &entry : std::as_const(entries)) {
        auto *row = new DevServerRow(
            entry.server, m_monitor, m_opener, [this](const DevServer &server) { stopFromRow(server); }, entry.stopped);
        auto *background = new RowBackground(row, false, true);
        // The last item is the stretch, so inserting at its index adds each row below the one
        // before.
        m_list->insertWidget(m_list->count() - 1, background);
        m_rows.append(row);
    }
    m_header->setSubtitle(subtitle());
}

void DevServersView::updateStopping()
{
    // Matched by port and done in place, so no row moves or is replaced when a stop begins or
    // ends.
    for (DevServerRow *row : std::as_const(m_rows))
        row->setStopping(m_monitor.stopping().contains(row->server().port));
}
