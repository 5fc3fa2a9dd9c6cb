#pragma once

#include "components/animation.h"

#include <QWidget>

class CameraController;
class EmptyState;
class NotchState;
class PanelHeaderBinding;
class PermissionPrompt;
class QStackedLayout;
class TextLine;

// The live picture, mirrored like a mirror: the newest camera frame painted flipped left to right
// and cropped to fill a 4:3 frame as tall as the page, with a "Starting…" note over black until
// the camera runs. Frames are converted only when painted, so only while the page shows.
class MirrorPreview final : public QWidget
{
    Q_OBJECT
public:
    explicit MirrorPreview(CameraController &camera, QWidget *parent = nullptr);

    // The rounded frame inside the widget: as tall as the widget, 4:3 unless narrower.
    [[nodiscard]] QRectF frameRect() const;
    [[nodiscard]] bool showsStarting() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateSpinner();

    CameraController &m_camera;
    Anim::FrameCallback m_spin;
    double m_phase = 0;
};

// The mirror tool's page: the permission prompt, the empty state without a camera, the failure
// note, or the framed live preview. It starts the camera when shown and stops it when hidden.
class MirrorView final : public QWidget
{
    Q_OBJECT
public:
    MirrorView(NotchState &state, CameraController &camera, QWidget *parent = nullptr);
    ~MirrorView() override;

    [[nodiscard]] QString subtitle() const;
    // Which page shows: "prompt", "denied", "noCamera", "failed" or "preview".
    [[nodiscard]] QString pageName() const;
    [[nodiscard]] MirrorPreview *preview() const { return m_preview; }
    [[nodiscard]] PermissionPrompt *deniedPrompt() const { return m_denied; }
    [[nodiscard]] EmptyState *failure() const { return m_failure; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class Page { prompt, denied, noCamera, failed, preview };
    [[nodiscard]] Page currentPage() const;
    void refresh();

    NotchState &m_state;
    CameraController &m_camera;
    PanelHeaderBinding *m_header;
    QStackedLayout *m_stack;
    PermissionPrompt *m_ask;
    QWidget *m_deniedPage;
    PermissionPrompt *m_denied;
    EmptyState *m_noCamera;
    EmptyState *m_failure;
    MirrorPreview *m_preview;
};
