#include "app/ui/expanded_view.h"

#include "app/ui/tool_glyph.h"
#include "components/buttons.h"
#include "components/fader.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/text_line.h"
#include "components/tool_pages.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/notch_state.h"
#include "core/shell_actions.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// Title and optional subtitle of the header, each on one line, cut rather than passing under the notch.
class HeaderTitle final : public QWidget
{
public:
    explicit HeaderTitle(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(40);
        // Cut to one line beside the notch rather than passing under it.
        LayoutMarks::allowElision(this);
    }
    void set(const QString &title, const QString &subtitle)
    {
        m_title = title;
        m_subtitle = subtitle;
        updateGeometry();
        update();
    }
    // The text's own width, so the header's flexible space gives way before the title is cut.
    [[nodiscard]] QSize sizeHint() const override
    {
        const double w = std::max(QFontMetricsF(NotchTheme::pageTitle()).horizontalAdvance(m_title),
            m_subtitle.isEmpty() ? 0.0 : QFontMetricsF(NotchTheme::pageSubtitle()).horizontalAdvance(m_subtitle));
        return {static_cast<int>(std::ceil(w)) + 1, 40};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 40}; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString subtitle() const { return m_subtitle; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetrics tm(NotchTheme::pageTitle());
        const QFontMetrics sm(NotchTheme::pageSubtitle());
        const int total = tm.height() + (m_subtitle.isEmpty() ? 0 : 1 + sm.height());
        int y = (height() - total) / 2;
        p.setFont(NotchTheme::pageTitle());
        p.setPen(NotchTheme::label());
        p.drawText(QRect(0, y, width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
            LayoutMarks::elided(this, m_title, tm, Qt::ElideRight, width(), QStringLiteral("title")));
        if (m_subtitle.isEmpty())
            return;
        y += tm.height() + 1;
        p.setFont(NotchTheme::pageSubtitle());
        p.setPen(NotchTheme::secondaryLabel());
        // Its last pieces give way whole ("3 active · 22.00M · $61.40 today"), so no figure is read cut.
        const QString whole = wholePieces(m_subtitle, QStringLiteral(" \u00b7 "), sm, width(), Qt::ElideRight);
        p.drawText(QRect(0, y, width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
            LayoutMarks::elided(this, whole, sm, Qt::ElideRight, width(), QStringLiteral("subtitle")));
    }

private:
    QString m_title;
    QString m_subtitle;
};

namespace {

// What the panel shows for a tool that has no view in this build.
class ToolPlaceholder final : public QWidget
{
public:
    ToolPlaceholder(Tab tab, QWidget *parent)
        : QWidget(parent)
        , m_tab(tab)
    {
        setObjectName(QStringLiteral("toolPlaceholder"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRect r = rect().adjusted(0, 0, 0, -40);
        p.setFont(NotchTheme::font(15, QFont::DemiBold));
        p.setPen(NotchTheme::secondaryLabel());
        p.drawText(r.adjusted(0, 0, 0, -12), Qt::AlignCenter, Tabs::title(m_tab));
        p.setFont(NotchTheme::caption());
        p.setPen(NotchTheme::tertiaryLabel());
        p.drawText(r.adjusted(0, 28, 0, 0), Qt::AlignCenter, Tabs::blurb(m_tab));
    }

private:
    Tab m_tab;
};

CircleIconButton *circleButton(
    const QString &symbol, double size, const QString &help, std::function<void()> action, QWidget *parent)
{
    CircleIconButton::Options o;
    o.systemName = symbol;
    o.size = size;
    o.tint = NotchTheme::label();
    o.fill = NotchTheme::surfaceStrong();
    o.help = help;
    auto *b = new CircleIconButton(o, std::move(action), parent);
    b->setToolTip(help);
    return b;
}

} // namespace

ExpandedView::ExpandedView(NotchState &state, AppSettings &settings, const ShellActions &actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_settings(settings)
    , m_shell(actions)
    , m_shownTab(state.tab())
{
    setObjectName(QStringLiteral("expandedView"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addLayout(column, 1);
    column->addWidget(buildHeader());
    column->addWidget(buildContentHost(), 1);
    row->addWidget(buildRail());

    m_cornerClose = circleButton(
        QStringLiteral("arrow.down.right.and.arrow.up.left"), 34, QStringLiteral("Close"),
        [this] { m_state.collapse(); }, this);
    // It floats over the foot of the rail, whose layout keeps that room free.
    LayoutMarks::allowOverlap(m_cornerClose);

    followStateAndSettings();
    rebuildRail();
    ensureValidTab();
    showTool();
}

QWidget *ExpandedView::buildHeader()
{
    auto *header = new QWidget(this);
    header->setFixedHeight(52);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(22, 0, 12, 0);
    headerRow->setSpacing(10);
    m_glyph = new ToolGlyph(m_state.tab(), 30, header);
    headerRow->addWidget(m_glyph);
    m_title = new HeaderTitle(header);
    m_title->setObjectName(QStringLiteral("headerTitle"));
    const double titleWidth = (m_state.panelSize().width() - m_state.notchSize().width()) * 0.5 - 22 - 20;
    m_title->setMaximumWidth(std::max(40, static_cast<int>(titleWidth)));
    // No stretch factor: a stretched item only counts on its minimum, and the spacer would take half the room.
    headerRow->addWidget(m_title);
    headerRow->addSpacing(static_cast<int>(m_state.notchSize().width()));
    headerRow->addStretch(1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    headerRow->addLayout(m_actions);
    if (const auto &makePill = m_shell.makeUpdatePill) {
        m_updatePill = new QWidget(header);
        m_updatePill->setObjectName(QStringLiteral("updatePillHolder"));
        auto *pillRow = new QHBoxLayout(m_updatePill);
        pillRow->setContentsMargins(0, 0, 0, 0);
        pillRow->addWidget(makePill(m_updatePill));
        m_actions->addWidget(m_updatePill);
    }
    m_settingsButton = circleButton(
        QStringLiteral("gearshape.fill"), 32, QStringLiteral("Settings"), [this] { openSettings(); }, header);
    m_actions->addWidget(m_settingsButton);
    m_closeButton = circleButton(
        QStringLiteral("chevron.down"), 32, QStringLiteral("Close"), [this] { m_state.collapse(); }, header);
    m_actions->addWidget(m_closeButton);
    if (DebugLog::isOn())
        m_closeButton->installEventFilter(this);
    return header;
}

QWidget *ExpandedView::buildContentHost()
{
    m_contentHost = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_contentHost);
    m_contentLayout->setContentsMargins(22, 0, 22, 16);
    m_contentLayout->setSpacing(0);
    return m_contentHost;
}

QWidget *ExpandedView::buildRail()
{
    auto *railHost = new QWidget(this);
    railHost->setFixedWidth(48);
    auto *railLayout = new QVBoxLayout(railHost);
    railLayout->setContentsMargins(0, 46, 0, 50);
    m_railScroll = new QScrollArea(railHost);
    m_railScroll->setFrameShape(QFrame::NoFrame);
    m_railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_railScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_railScroll->setWidgetResizable(true);
    m_railScroll->viewport()->setAutoFillBackground(false);
    // The rail fades out at its foot.
    auto *fade = new QGraphicsOpacityEffect(m_railScroll);
    QLinearGradient mask(0, 0, 0, 1);
    mask.setCoordinateMode(QGradient::ObjectBoundingMode);
    mask.setColorAt(0, Qt::black);
    mask.setColorAt(0.78, Qt::black);
    mask.setColorAt(0.98, Qt::transparent);
    fade->setOpacityMask(mask);
    fade->setOpacity(1.0);
    m_railScroll->setGraphicsEffect(fade);
    railLayout->addWidget(m_railScroll);
    return railHost;
}

void ExpandedView::followStateAndSettings()
{
    connect(&m_state, &NotchState::tabChanged, this, [this] {
        if (m_hasShownTab && m_state.tab() == m_shownTab)
            return;
        m_state.clearHeader();
        showTool();
    });
    connect(&m_state, &NotchState::headerChanged, this, &ExpandedView::syncHeader);
    // A page registered while its placeholder shows (a heads-up at start-up) replaces it at once.
    ToolPages::onRegistered(this, [this](Tab tab) {
        if (m_hasShownTab && tab == m_shownTab && m_toolView
            && m_toolView->objectName() == QLatin1String("toolPlaceholder")) {
            m_state.clearHeader();
            showTool();
        }
    });
    connect(&m_settings, &AppSettings::enabledTabsChanged, this, [this] {
        rebuildRail();
        ensureValidTab();
    });
}

QList<ToolButton *> ExpandedView::railButtons() const
{
    QList<ToolButton *> out;
    for (Tab t : m_settings.orderedEnabledTabs())
        if (auto *b = m_railButtons.value(t))
            out << b;
    return out;
}

void ExpandedView::ensureValidTab()
{
    if (m_settings.enabledTabs().contains(m_state.tab()))
        return;
    const QList<Tab> ordered = m_settings.orderedEnabledTabs();
    if (!ordered.isEmpty())
        m_state.setTab(ordered.first());
}

void ExpandedView::rebuildRail()
{
    delete m_railColumn;
    m_railButtons.clear();
    m_railColumn = new QWidget;
    m_railColumn->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(m_railColumn);
    layout->setContentsMargins(0, 4, 0, 70);
    layout->setSpacing(6);
    for (Tab tab : m_settings.orderedEnabledTabs()) {
        auto *b = new ToolButton(tab, ToolButton::Look::rail, m_railColumn);
        b->setSelected(tab == m_state.tab());
        connect(b, &ToolButton::activated, this, [this](Tab t) { m_state.setTab(t); });
        layout->addWidget(b, 0, Qt::AlignHCenter);
        m_railButtons.insert(tab, b);
    }
    layout->addStretch(1);
    m_railScroll->setWidget(m_railColumn);
    m_railColumn->setAutoFillBackground(false); // setWidget() turned it on; the panel shows through
    // Before the rail is laid out there is nothing to scroll: centre again once it has a size.
    m_railColumn->installEventFilter(this);
    m_railScroll->viewport()->installEventFilter(this);
    centreRail();
}

void ExpandedView::centreRail()
{
    ToolButton *b = m_railButtons.value(m_state.tab());
    if (!b || !m_railColumn)
        return;
    QScrollBar *bar = m_railScroll->verticalScrollBar();
    const int middle = b->mapTo(m_railColumn, QPoint(0, b->height() / 2)).y();
    bar->setValue(std::clamp(middle - m_railScroll->viewport()->height() / 2, bar->minimum(), bar->maximum()));
}

bool ExpandedView::eventFilter(QObject *watched, QEvent *event)
{
    // Filters see the resize before the layout places the buttons and the scroll range follows.
    if (event->type() == QEvent::Resize && (watched == m_railColumn || watched == m_railScroll->viewport()))
        QMetaObject::invokeMethod(this, &ExpandedView::centreRail, Qt::QueuedConnection);
    // Where the close button shows on the screen, once painted there (not into the opening's
    // picture): a test clicks it by what it is, wherever the header's other buttons put it.
    if (event->type() == QEvent::Paint && watched == m_closeButton && m_closeButton->isVisible())
        DebugLog::writePlace(QStringLiteral("panel: close button"),
            QRect(m_closeButton->mapToGlobal(QPoint()), m_closeButton->size()), m_loggedClosePlace);
    return QWidget::eventFilter(watched, event);
}

void ExpandedView::showTool()
{
    const Tab tab = m_state.tab();
    m_shownTab = tab;
    m_hasShownTab = true;
    m_glyph->setTab(tab);
    m_settingsButton->setToolTip(
        tab == Tab::dashboard ? QStringLiteral("Arrange the Dashboard") : QStringLiteral("Settings"));
    if (m_updatePill)
        m_updatePill->setVisible(tab == Tab::dashboard);
    for (auto it = m_railButtons.cbegin(); it != m_railButtons.cend(); ++it)
        it.value()->setSelected(it.key() == tab);
    centreRail();
    // A new identity for every tool switch: the old view and its local state go.
    delete m_toolView;
    const bool switching = isVisible();
    QWidget *view = ToolPages::create(tab, m_state, m_contentHost);
    if (!view)
        view = new ToolPlaceholder(tab, m_contentHost);
    m_toolView = view;
    m_contentLayout->addWidget(view);
    // A tool chosen while the panel is open fades in (a rail button, the game chip, a tile).
    if (switching) {
        view->hide();
        m_toolFade = std::make_unique<Fader>(view);
        m_toolFade->setShown(true);
    } else {
        view->show();
        m_toolFade.reset();
    }
    syncHeader();
    emit toolViewChanged(view);
}

ExpandedView::~ExpandedView() = default;

bool ExpandedView::isSwitching() const
{
    return m_toolFade && m_toolFade->isFading();
}

void ExpandedView::syncHeader()
{
    m_title->set(Tabs::title(m_state.tab()), m_state.headerSubtitle());
    auto *actions = qobject_cast<QWidget *>(m_state.headerActions());
    if (actions == m_headerActions)
        return;
    // The header buttons belong to the tool view that set them: hand them back, so they go
    // with it.
    if (m_headerActions) {
        m_headerActions->hide();
        if (m_toolView)
            m_headerActions->setParent(m_toolView);
        else
            m_headerActions->deleteLater();
    }
    m_headerActions = actions;
    if (actions) {
        m_actions->insertWidget(0, actions);
        actions->show();
    }
}

void ExpandedView::openSettings()
{
    const Tab noted = m_state.tab();
    m_state.collapse();
    if (noted == Tab::dashboard)
        m_settings.setSettingsTab(AppSettings::SettingsTab::dashboard);
    ShellActions::run(m_shell.showSettings);
}

void ExpandedView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_cornerClose->adjustSize();
    const QSize s = m_cornerClose->sizeHint();
    m_cornerClose->setGeometry(width() - 7 - s.width(), height() - 10 - s.height(), s.width(), s.height());
    m_cornerClose->raise();
}
