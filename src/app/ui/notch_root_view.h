#pragma once

#include "app/ui/expanded_view.h"
#include "components/animation.h"

#include <QPointer>
#include <QWidget>

class AppSettings;
class CollapsedView;
class DockPill;

class LiveActivityCenter;
class NotchState;

// The one view of the panel window: the notch-shaped shell that grows out of the notch, with
// the collapsed view or the expanded view inside, and the tool dock under the open shell.
// The shell morphs with springs; nothing ticks once it has settled.
class NotchRootView final : public QWidget
{
    Q_OBJECT
public:
    NotchRootView(NotchState &state, AppSettings &settings, LiveActivityCenter &center, QWidget *parent = nullptr);

    // The notch's horizontal centre in this view's coordinates (may be a half pixel).
    void setNotchCentre(double x);
    // The shell as painted now, and the region it covers (shell plus dock).
    [[nodiscard]] QRectF shellRect() const;
    [[nodiscard]] QRegion paintedRegion() const;
    [[nodiscard]] ExpandedView *expandedView() const { return m_expanded; }
    [[nodiscard]] CollapsedView *collapsedView() const { return m_collapsed; }
    [[nodiscard]] bool isSettled() const;

signals:
    // The painted outline changed (the window re-applies its shape mask without a compositor).
    void shapeChanged();
    // The shell reached the open size for the first time since the panel started opening.
    void openSettled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onExpandedChanged();
    void onLiveChanged();
    void layoutChildren();
    [[nodiscard]] QSizeF shellSize() const;

    NotchState &m_state;
    AppSettings &m_settings;
    LiveActivityCenter &m_center;
    double m_centreX = 0;
    Anim::SpringValue m_open;
    Anim::SpringValue m_live;
    CollapsedView *m_collapsed = nullptr;
    QWidget *m_expandedClip = nullptr;
    QPointer<ExpandedView> m_expanded;
    DockPill *m_dock = nullptr;
    bool m_reportOpen = false;
};
