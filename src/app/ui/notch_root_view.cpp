#include "app/ui/notch_root_view.h"

#include "app/notch_geometry.h"
#include "app/ui/collapsed_view.h"
#include "app/ui/expanded_view.h"
#include "app/ui/shell_painting.h"
#include "app/ui/tool_glyph.h"
#include "components/notch_theme.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "core/notch_state.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// The floating pill of tool buttons under the open panel.
class DockPill final : public QWidget
{
public:
    DockPill(NotchState &state, AppSettings &settings, QWidget *parent)
        : QWidget(parent)
        , m_state(state)
        , m_settings(settings)
    {
        setFixedHeight(46 + 16); // room for the shadow
        rebuild();
        connect(&m_settings, &AppSettings::enabledTabsChanged, this, &DockPill::rebuild);
        connect(&m_state, &NotchState::tabChanged, this, [this] {
            for (ToolButton *b : std::as_const(m_buttons))
                b->setSelected(b->tab() == m_state.tab());
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF pill(0.5, 0.5, width() - 1, 46 - 1);
        for (int i = 4; i >= 1; --i) {
            const QRectF s = pill.adjusted(-i, i, i, i * 2);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 18));
            p.drawRoundedRect(s, s.height() / 2, s.height() / 2);
        }
        p.setBrush(QColor::fromRgbF(0.06f, 0.06f, 0.07f, 0.96f));
        p.setPen(QPen(QColor(255, 255, 255, static_cast<int>(255 * 0.08)), 0.7));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }

private:
    void rebuild()
    {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        delete layout();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 5, 8, 5 + 16);
        row->setSpacing(4);
        for (Tab tab : m_settings.orderedEnabledTabs()) {
            auto *b = new ToolButton(tab, ToolButton::Look::dock, this);
            b->setSelected(tab == m_state.tab());
            connect(b, &ToolButton::activated, this, [this](Tab t) { m_state.setTab(t); });
            row->addWidget(b);
            m_buttons << b;
        }
        adjustSize();
    }

    NotchState &m_state;
    AppSettings &m_settings;
    QList<ToolButton *> m_buttons;
};

NotchRootView::NotchRootView(NotchState &state, AppSettings &settings, LiveActivityCenter &center, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_settings(settings)
    , m_center(center)
    , m_open(NotchTheme::morph, state.isExpanded() ? 1 : 0)
    , m_live(NotchTheme::bouncy, center.current() ? 1 : 0)
{
    setObjectName(QStringLiteral("notchRootView"));
    m_collapsed = new CollapsedView(state, center, 11, this);
    m_expandedClip = new QWidget(this);
    m_expandedClip->hide();
    m_dock = new DockPill(state, settings, this);
    m_dock->hide();

    m_open.setOnUpdate([this] {
        layoutChildren();
        if (m_reportOpen && m_open.value() >= 1.0 - 1e-3) {
            m_reportOpen = false;
            DebugLog::write(QStringLiteral("frames: open size reached"));
            emit openSettled();
        }
        if (!m_state.isExpanded() && !m_open.isMoving() && m_open.value() == 0 && m_expanded) {
            delete m_expanded;
            m_expandedClip->hide();
        }
    });
    m_live.setOnUpdate([this] { layoutChildren(); });

    connect(&m_state, &NotchState::isExpandedChanged, this, &NotchRootView::onExpandedChanged);
    connect(&m_state, &NotchState::notchSizeChanged, this, &NotchRootView::layoutChildren);
    connect(&m_state, &NotchState::panelSizeChanged, this, &NotchRootView::layoutChildren);
    connect(&m_state, &NotchState::isSimulatedChanged, this, [this] { update(); });
    connect(&m_settings, &AppSettings::showDockChanged, this, &NotchRootView::layoutChildren);
    connect(&m_settings, &AppSettings::glassPanelChanged, this, [this] { update(); });
    connect(&m_center, &LiveActivityCenter::currentChanged, this, &NotchRootView::onLiveChanged);
    if (m_state.isExpanded())
        onExpandedChanged();
}

void NotchRootView::setNotchCentre(double x)
{
    m_centreX = x;
    layoutChildren();
}

bool NotchRootView::isSettled() const
{
    return !m_open.isMoving() && !m_live.isMoving();
}

void NotchRootView::onExpandedChanged()
{
    if (m_state.isExpanded()) {
        if (!m_expanded) {
            // A fresh expanded view on every open.
            m_expanded = new ExpandedView(m_state, m_settings, m_expandedClip);
        }
        m_expandedClip->show();
        m_expanded->show();
        m_reportOpen = true;
        DebugLog::write(QStringLiteral("frames: open started"));
    }
    m_open.setTarget(m_state.isExpanded() ? 1 : 0);
    layoutChildren();
}

void NotchRootView::onLiveChanged()
{
    m_live.setTarget(m_center.current() ? 1 : 0);
}

QSizeF NotchRootView::shellSize() const
{
    const QSizeF notch = m_state.notchSize();
    const QSizeF panel = m_state.panelSize();
    const double collapsedWidth = notch.width() + 2 * NotchMetrics::kLiveSideWidth * m_live.value();
    const double t = m_open.value();
    return {collapsedWidth + (panel.width() - collapsedWidth) * t, notch.height() + (panel.height() - notch.height()) * t};
}

QRectF NotchRootView::shellRect() const
{
    const QSizeF s = shellSize();
    return {std::floor(m_centreX - s.width() / 2 + 0.5), 0, std::round(s.width()), std::round(s.height())};
}

QRegion NotchRootView::paintedRegion() const
{
    const QRectF shell = shellRect();
    const double radius = 14 + (36 - 14) * std::clamp(m_open.value(), 0.0, 1.2);
    QRegion region(ShellPainting::shellPath(shell, radius).toFillPolygon().toPolygon());
    if (m_dock->isVisible()) {
        QPainterPath pill;
        const QRectF r = QRectF(m_dock->geometry()).adjusted(0, 0, 0, -16);
        pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
        region += QRegion(pill.toFillPolygon().toPolygon());
    }
    return region;
}

void NotchRootView::layoutChildren()
{
    const QRectF shell = shellRect();
    const QSizeF notch = m_state.notchSize();
    const QSizeF panel = m_state.panelSize();
    const bool opening = m_state.isExpanded() || m_open.value() > 0;

    const double liveWidth = notch.width() + 2 * NotchMetrics::kLiveSideWidth;
    m_collapsed->setGeometry(QRectF(std::floor(m_centreX - liveWidth / 2 + 0.5), 0, liveWidth, notch.height()).toRect());
    m_collapsed->setVisible(!m_state.isExpanded() && m_open.value() < 0.05);

    if (m_expanded && opening) {
        m_expandedClip->setGeometry(shell.toRect());
        const double x = (shell.width() - panel.width()) / 2;
        m_expanded->setGeometry(static_cast<int>(std::round(x)), 0, static_cast<int>(panel.width()),
                                static_cast<int>(panel.height()));
        // Fade the content in over the first part of the morph.
        m_expandedClip->setVisible(m_open.value() > 0.15);
    }

    const bool dock = m_state.isExpanded() && m_settings.showDock() && m_open.value() > 0.6;
    if (dock) {
        m_dock->adjustSize();
        const int w = m_dock->sizeHint().width();
        m_dock->setGeometry(static_cast<int>(std::floor(m_centreX - w / 2.0 + 0.5)), static_cast<int>(shell.bottom()) + 12,
                            w, m_dock->height());
    }
    m_dock->setVisible(dock);
    if (m_reportOpen && m_open.isMoving())
        DebugLog::write([&] { return QStringLiteral("frames: layout %1x%2").arg(shell.width()).arg(shell.height()); });
    update();
    emit shapeChanged();
}

void NotchRootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void NotchRootView::paintEvent(QPaintEvent *)
{
    const bool live = m_center.current().has_value() || m_live.value() > 0.01;
    const bool expanded = m_state.isExpanded() || m_open.value() > 0.001;
    if (!(expanded || live || m_state.isSimulated()))
        return;
    QPainter p(this);
    const double radius = 14 + (36 - 14) * m_open.value();
    ShellPainting::paintShell(p, shellRect(), std::max(0.0, radius), m_state.isExpanded(), m_settings.glassPanel());
}
