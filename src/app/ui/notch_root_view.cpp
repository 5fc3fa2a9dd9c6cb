#include "app/ui/notch_root_view.h"

#include "app/notch_geometry.h"
#include "app/ui/collapsed_view.h"
#include "app/ui/expanded_view.h"
#include "app/ui/shell_painting.h"
#include "app/ui/tool_glyph.h"
#include "components/drop_shadow.h"
#include "components/icons.h"
#include "components/notch_theme.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "core/notch_state.h"

#include <QBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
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
        setFixedHeight(kPillHeight + kShadowRoom);
        rebuild();
        connect(&m_settings, &AppSettings::enabledTabsChanged, this, &DockPill::rebuild);
        connect(&m_state, &NotchState::tabChanged, this, [this] {
            for (ToolButton *b : std::as_const(m_buttons))
                b->setSelected(b->tab() == m_state.tab());
        });
    }

    static constexpr int kPillHeight = 46;
    // Room around the pill for its shadow, on the sides and below.
    static constexpr int kShadowRoom = 28;
    [[nodiscard]] QRectF pillRect() const
    {
        return QRectF(kShadowRoom + 0.5, 0.5, width() - 2 * kShadowRoom - 1, kPillHeight - 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF pill = pillRect();
        // Black at 0.5, radius 18, 8 down; blurred once per size.
        static DropShadow shadow({QColor::fromRgbF(0, 0, 0, 0.5f), 18, QPointF(0, 8)}, [](const QRectF &r, double) {
            QPainterPath capsule;
            capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
            return capsule;
        });
        shadow.paint(p, pill);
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
        row->setContentsMargins(8 + kShadowRoom, 5, 8 + kShadowRoom, 5 + kShadowRoom);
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

namespace {
// The part of the morph over which the closed notch's content fades (out on opening, in on closing).
constexpr double kCollapsedFadeSpan = 0.3;

// The widget and its children on a clear background (grab() would fill in the palette's window
// colour, which the shell does not have).
QPixmap pictureOf(QWidget *w)
{
    const double ratio = w->devicePixelRatioF();
    QPixmap shot((QSizeF(w->size()) * ratio).toSize());
    shot.setDevicePixelRatio(ratio);
    shot.fill(Qt::transparent);
    w->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    return shot;
}
} // namespace

NotchRootView::NotchRootView(
    NotchState &state, AppSettings &settings, LiveActivityCenter &center, const ShellActions &actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_settings(settings)
    , m_shell(actions)
    , m_center(center)
    , m_open(NotchTheme::morph, state.isExpanded() ? 1 : 0)
    , m_live(NotchTheme::bouncy, center.current() ? 1 : 0)
    , m_dockIn(NotchTheme::morph, state.isExpanded() && settings.showDock() ? 1 : 0)
{
    setObjectName(QStringLiteral("notchRootView"));
    m_collapsed = new CollapsedView(state, center, 11, this);
    m_expandedClip = new QWidget(this);
    m_expandedClip->hide();
    m_dock = new DockPill(state, settings, this);
    m_dock->setObjectName(QStringLiteral("dock"));
    m_dock->hide();

    m_open.setOnUpdate([this] {
        // The last step reports while the spring still counts as moving; at rest it sits
        // exactly on its target with no velocity.
        const bool atRest = m_open.value() == m_open.target() && m_open.velocity() == 0;
        // Settled, or open to within a thousandth, where the picture and the live view look the
        // same: the live views take over from the pictures. An open panel takes keys and clicks
        // from then on, not only once the spring has settled its last fraction of a pixel.
        const bool open = m_state.isExpanded() && m_open.target() == 1 && m_open.value() >= 1.0 - 1e-3;
        if (atRest || open) {
            m_expandedShot = QPixmap();
            m_collapsedShot = QPixmap();
        }
        layoutChildren();
        // One line per step of the shell's spring: the dock's and the live activity's springs
        // lay out in the same frame and are not counted again.
        if ((m_reportOpen || m_reportClose) && m_open.isMoving())
            DebugLog::write([&] {
                const QRectF shell = shellRect();
                return QStringLiteral("frames: layout %1x%2").arg(shell.width()).arg(shell.height());
            });
        if (m_reportOpen && m_open.value() >= 1.0 - 1e-3) {
            m_reportOpen = false;
            DebugLog::write(QStringLiteral("frames: open size reached"));
        }
        if (m_reportClose && atRest) {
            m_reportClose = false;
            DebugLog::write(QStringLiteral("frames: close settled"));
        }
        if (!m_state.isExpanded() && atRest && m_open.value() == 0 && m_expanded) {
            delete m_expanded;
            m_expandedClip->hide();
        }
    });
    m_live.setOnUpdate([this] { layoutChildren(); });
    m_dockIn.setOnUpdate([this] {
        if (m_dockIn.value() == m_dockIn.target() && m_dockIn.velocity() == 0)
            m_dockShot = QPixmap();
        layoutChildren();
    });
    // An icon the open panel shows came in after its picture was taken (the first open loads
    // the launcher's): the picture is taken again, once for all that come in one turn.
    Icons::onArrival(this, [this] {
        if (m_expandedShot.isNull() || m_retakeQueued)
            return;
        m_retakeQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_retakeQueued = false;
                if (!m_expandedShot.isNull() && m_expanded) {
                    m_expandedShot = pictureOf(m_expanded);
                    update();
                }
            },
            Qt::QueuedConnection);
    });

    connect(&m_state, &NotchState::isExpandedChanged, this, &NotchRootView::onExpandedChanged);
    connect(&m_state, &NotchState::notchSizeChanged, this, &NotchRootView::layoutChildren);
    connect(&m_state, &NotchState::panelSizeChanged, this, &NotchRootView::layoutChildren);
    connect(&m_state, &NotchState::isSimulatedChanged, this, [this] { update(); });
    connect(&m_settings, &AppSettings::showDockChanged, this, &NotchRootView::onDockWanted);
    connect(&m_settings, &AppSettings::glassPanelChanged, this, &NotchRootView::layoutChildren);
    connect(&m_center, &LiveActivityCenter::currentChanged, this, &NotchRootView::onLiveChanged);
    if (m_state.isExpanded())
        onExpandedChanged();
}

void NotchRootView::setNotchCentre(double x)
{
    m_centreX = x;
    layoutChildren();
}

void NotchRootView::onExpandedChanged()
{
    if (m_state.isExpanded()) {
        if (!m_expanded) {
            // A fresh expanded view on every open.
            m_expanded = new ExpandedView(m_state, m_settings, m_shell, m_expandedClip);
            connect(m_expanded, &ExpandedView::toolViewChanged, this, &NotchRootView::pageShown);
            emit pageShown(m_expanded->toolView());
        }
        m_expanded->show();
        m_reportOpen = true;
        m_reportClose = false;
        DebugLog::write(QStringLiteral("frames: open started"));
    } else if (m_expanded) {
        m_reportOpen = false;
        m_reportClose = true;
        DebugLog::write(QStringLiteral("frames: close started"));
    }
    m_open.setTarget(m_state.isExpanded() ? 1 : 0);
    if (m_open.isMoving())
        takeShots();
    onDockWanted();
}

void NotchRootView::onDockWanted()
{
    // The dock is there while the panel is open: it comes in from the top, fading in, with the
    // shell's own spring, and leaves the same way.
    m_dockIn.setTarget(m_state.isExpanded() && m_settings.showDock() ? 1 : 0);
    if (m_dockIn.isMoving() && m_dockShot.isNull()) {
        m_dock->adjustSize();
        if (QLayout *l = m_dock->layout())
            l->activate();
        m_dockShot = pictureOf(m_dock);
    }
    layoutChildren();
}

void NotchRootView::takeShots()
{
    // The expanded view as it looks at the open size, whether it is on screen yet or not.
    if (m_expanded) {
        m_expanded->resize(m_state.panelSize().toSize());
        if (QLayout *l = m_expanded->layout())
            l->activate();
        m_expandedShot = pictureOf(m_expanded);
    }
    m_collapsedShot = pictureOf(m_collapsed);
}

bool NotchRootView::drawsTransition() const
{
    return !m_expandedShot.isNull() || !m_collapsedShot.isNull();
}

double NotchRootView::cornerRadius() const
{
    return std::max(0.0, 14 + (36 - 14) * m_open.value());
}

void NotchRootView::paintTransition(QPainter &p, const QRectF &shell, double radius)
{
    const double t = std::clamp(m_open.value(), 0.0, 1.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Clipped to the shell's own outline, rounded corners included: no square edge shows.
    p.setClipPath(ShellPainting::shellPath(shell, radius));
    // The closed notch's glyph and digits are gone within the first part of the morph: they
    // belong to the notch, not to the panel that grows out of it.
    if (!m_collapsedShot.isNull() && t < kCollapsedFadeSpan) {
        p.setOpacity(1 - t / kCollapsedFadeSpan);
        p.drawPixmap(QRectF(m_collapsed->geometry()), m_collapsedShot, QRectF(m_collapsedShot.rect()));
    }
    if (!m_expandedShot.isNull() && t > 0) {
        const QSizeF panel = m_state.panelSize();
        const double scale = 0.98 + 0.02 * t;
        const QPointF anchor(shell.center().x(), shell.top());
        p.translate(anchor);
        p.scale(scale, scale);
        p.translate(-anchor);
        p.setOpacity(t);
        const QRectF target(
            std::round(shell.center().x() - panel.width() / 2), shell.top(), panel.width(), panel.height());
        p.drawPixmap(target, m_expandedShot, QRectF(m_expandedShot.rect()));
    }
    p.restore();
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
    return {
        collapsedWidth + (panel.width() - collapsedWidth) * t, notch.height() + (panel.height() - notch.height()) * t};
}

QRectF NotchRootView::shellRect() const
{
    const QSizeF s = shellSize();
    return {std::floor(m_centreX - s.width() / 2 + 0.5), 0, std::round(s.width()), std::round(s.height())};
}

QPoint NotchRootView::dockPosition() const
{
    const int w = m_dock->sizeHint().width();
    const double rise = (1 - m_dockIn.value()) * DockPill::kPillHeight;
    return {static_cast<int>(std::floor(m_centreX - w / 2.0 + 0.5)),
        static_cast<int>(std::round(shellRect().bottom() + 12 - rise))};
}

QRegion NotchRootView::paintedRegion() const
{
    const QRectF shell = shellRect();
    const double radius = 14 + (36 - 14) * std::clamp(m_open.value(), 0.0, 1.2);
    QRegion region(ShellPainting::shellPath(shell, radius).toFillPolygon().toPolygon());
    if (m_dock->isVisible() || (!m_dockShot.isNull() && m_dockIn.value() > 0)) {
        QPainterPath pill;
        const QRectF r = m_dock->pillRect().translated(m_dock->pos());
        pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
        region += QRegion(pill.toFillPolygon().toPolygon());
    }
    return region;
}

QRegion NotchRootView::glassRegion() const
{
    if (!m_settings.glassPanel() || !m_state.isExpanded())
        return {};
    const double radius = 14 + (36 - 14) * std::clamp(m_open.value(), 0.0, 1.2);
    return QRegion(ShellPainting::shellPath(shellRect(), radius).toFillPolygon().toPolygon());
}

bool NotchRootView::isClosedAndStill() const
{
    return !m_state.isExpanded() && m_open.value() == 0 && m_open.velocity() == 0 && m_dockIn.value() <= 0;
}

void NotchRootView::setGlassTone(GlassTone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    update();
}

void NotchRootView::layoutChildren()
{
    const QRectF shell = shellRect();
    const QSizeF notch = m_state.notchSize();
    const QSizeF panel = m_state.panelSize();
    const bool opening = m_state.isExpanded() || m_open.value() > 0;

    const double liveWidth = notch.width() + 2 * NotchMetrics::kLiveSideWidth;
    m_collapsed->setGeometry(
        QRectF(std::floor(m_centreX - liveWidth / 2 + 0.5), 0, liveWidth, notch.height()).toRect());
    const bool pictures = drawsTransition();
    m_collapsed->setVisible(!m_state.isExpanded() && !pictures && m_open.value() < 0.05);

    if (m_expanded && opening) {
        m_expandedClip->setGeometry(shell.toRect());
        const double x = (shell.width() - panel.width()) / 2;
        m_expanded->setGeometry(
            static_cast<int>(std::round(x)), 0, static_cast<int>(panel.width()), static_cast<int>(panel.height()));
        m_expandedClip->setVisible(!pictures && m_state.isExpanded());
    }

    // Live once it has come in; while it moves, the root draws its picture.
    if (m_dockIn.value() > 0) {
        m_dock->adjustSize();
        m_dock->move(dockPosition());
    }
    m_dock->setVisible(m_dockShot.isNull() && m_dockIn.value() > 0);
    update();
    emit shapeChanged();
}

void NotchRootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void NotchRootView::paintEvent(QPaintEvent *event)
{
    const bool live = m_center.current().has_value() || m_live.value() > 0.01;
    const bool expanded = m_state.isExpanded() || m_open.value() > 0.001;
    if (!(expanded || live || m_state.isSimulated()))
        return;
    QPainter p(this);
    const double radius = cornerRadius();
    const QRectF shell = shellRect();
    // A closed notch's glyph or digits repaint a small box well inside the black shell: a plain
    // fill is the same pixels as the outline's antialiased fill there, at a fraction of its cost.
    if (!expanded && !drawsTransition() && m_dockShot.isNull() && ShellPainting::covers(shell, radius, event->rect())) {
        p.fillRect(event->rect(), NotchTheme::background());
        return;
    }
    // The open panel's pages lie on the shell, so a caret blinking or a gauge moving repaints it
    // beneath them: well inside the rim that is only the gradient, a fraction of the whole
    // outline's cost (its shadow, clip and rim).
    if (m_state.isExpanded() && !drawsTransition() && m_dockShot.isNull() && !m_settings.glassPanel()) {
        const QRegion dirty = event->region();
        if (std::all_of(dirty.begin(), dirty.end(),
                [&](const QRect &box) { return ShellPainting::insideRim(shell, radius, box); })) {
            for (const QRect &box : dirty)
                ShellPainting::paintInterior(p, shell, box);
            return;
        }
    }
    ShellPainting::paintShell(p, shell, radius, m_state.isExpanded(), m_settings.glassPanel(), m_tone);
    if (drawsTransition())
        paintTransition(p, shell, radius);
    paintDock(p);
}

void NotchRootView::paintDock(QPainter &p)
{
    if (m_dockShot.isNull() || m_dockIn.value() <= 0)
        return;
    p.save();
    p.setOpacity(std::clamp(m_dockIn.value(), 0.0, 1.0));
    p.drawPixmap(m_dock->geometry(), m_dockShot, QRectF(m_dockShot.rect()));
    p.restore();
}
