#pragma once

#include "app/ui/expanded_view.h"
#include "components/animation.h"
#include "components/glass_background.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class AppSettings;
class CollapsedView;
class DockPill;

class LiveActivityCenter;
class NotchState;
struct ShellActions;

// The one view of the panel window: the notch-shaped shell that grows out of the notch, with
// the collapsed view or the expanded view inside, and the tool dock under the open shell.
// The shell morphs with springs; nothing ticks once it has settled.
class NotchRootView final : public QWidget
{
    Q_OBJECT
public:
    NotchRootView(NotchState &state, AppSettings &settings, LiveActivityCenter &center, const ShellActions &actions,
        QWidget *parent = nullptr);

    // The notch's horizontal centre in this view's coordinates (may be a half pixel).
    void setNotchCentre(double x);
    // The shell as painted now, and the region it covers (shell plus dock).
    [[nodiscard]] QRectF shellRect() const;
    [[nodiscard]] QRegion paintedRegion() const;
    // The open glass shell's region, for the window manager's blur; empty otherwise.
    [[nodiscard]] QRegion glassRegion() const;
    // Closed and still: nothing is drawn beyond the notch's outline (no morph, no dock going).
    [[nodiscard]] bool isClosedAndStill() const;
    void setGlassTone(GlassTone tone);
    [[nodiscard]] ExpandedView *expandedView() const { return m_expanded; }
    [[nodiscard]] CollapsedView *collapsedView() const { return m_collapsed; }
    // While the shell morphs, the contents are drawn from pictures taken when it started: the
    // expanded view scaled from 0.98 at the top centre and faded, the collapsed view faded.
    [[nodiscard]] bool drawsTransition() const;

signals:
    // The painted outline changed (the window re-applies its shape mask without a compositor).
    void shapeChanged();
    // A tool's page came into the open panel (it opened, or another tool was chosen), before its
    // first picture is taken.
    void pageShown(QWidget *page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onExpandedChanged();
    void onLiveChanged();
    void onDockWanted();
    void layoutChildren();
    // The dock's place as it moves in from above its own height: the pill's top-left.
    [[nodiscard]] QPoint dockPosition() const;
    [[nodiscard]] QSizeF shellSize() const;
    [[nodiscard]] double cornerRadius() const;
    void takeShots();
    void paintTransition(QPainter &p, const QRectF &shell, double radius);
    void paintDock(QPainter &p);

    NotchState &m_state;
    AppSettings &m_settings;
    const ShellActions &m_shell;
    LiveActivityCenter &m_center;
    double m_centreX = 0;
    Anim::SpringValue m_open;
    Anim::SpringValue m_live;
    // The dock coming in (1) or going (0): it moves down by its own height as it fades in.
    Anim::SpringValue m_dockIn;
    CollapsedView *m_collapsed = nullptr;
    QWidget *m_expandedClip = nullptr;
    QPointer<ExpandedView> m_expanded;
    DockPill *m_dock = nullptr;
    bool m_reportOpen = false;
    bool m_retakeQueued = false;
    bool m_reportClose = false;
    QPixmap m_expandedShot;
    QPixmap m_collapsedShot;
    // The dock while it comes or goes, drawn at the opacity it has then.
    QPixmap m_dockShot;
    GlassTone m_tone = GlassTone::dark;
};
