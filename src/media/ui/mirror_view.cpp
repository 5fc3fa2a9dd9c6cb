#include "media/ui/mirror_view.h"

#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/text_line.h"
#include "core/permission_prompting.h"
#include "media/camera_controller.h"

#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

// --- MirrorPreview

MirrorPreview::MirrorPreview(CameraController &camera, QWidget *parent)
    : QWidget(parent)
    , m_camera(camera)
    , m_spin([this](double seconds) {
        m_phase += seconds;
        update();
        return true;
    })
{
    connect(&m_camera.pipeline(), &CameraPipeline::frameArrived, this, [this] {
        if (isVisible())
            update();
    });
    connect(&m_camera, &CameraController::changed, this, [this] {
        updateSpinner();
        update();
    });
}

QRectF MirrorPreview::frameRect() const
{
    const double h = height();
    const double w = std::min<double>(width(), h * 4.0 / 3.0);
    return {(width() - w) / 2.0, 0, w, h};
}

bool MirrorPreview::showsStarting() const
{
    return !m_camera.isRunning();
}

void MirrorPreview::updateSpinner()
{
    const bool spin = isVisible() && showsStarting();
    if (spin && !m_spin.isRunning())
        m_spin.start();
    else if (!spin && m_spin.isRunning())
        m_spin.stop();
}

void MirrorPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateSpinner();
}

void MirrorPreview::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateSpinner();
}

void MirrorPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = frameRect();
    QPainterPath clip;
    clip.addRoundedRect(frame, 18, 18);
    p.save();
    p.setClipPath(clip);
    p.fillRect(frame, Qt::black);
    const QImage image = m_camera.isRunning() ? m_camera.pipeline().currentFrame() : QImage();
    if (!image.isNull()) {
        // Aspect fill, then flipped about the frame's centre line: a mirror, not a camera.
        const double scale = std::max(frame.width() / image.width(), frame.height() / image.height());
        const QSizeF drawn = QSizeF(image.size()) * scale;
        p.translate(frame.center().x(), 0);
        p.scale(-1, 1);
        p.translate(-frame.center().x(), 0);
        p.drawImage(QRectF(frame.center().x() - drawn.width() / 2, frame.center().y() - drawn.height() / 2,
                        drawn.width(), drawn.height()),
            image);
    }
    p.restore();
    if (showsStarting()) {
        const QFont font = NotchTheme::caption();
        const QFontMetricsF fm(font);
        const double spinner = 16, spacing = 6;
        const double top = frame.center().y() - (spinner + spacing + fm.height()) / 2;
        const QRectF spin(frame.center().x() - spinner / 2, top, spinner, spinner);
        p.setPen(QPen(NotchTheme::secondaryLabel(), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(spin.adjusted(1, 1, -1, -1), int(-m_phase * 360 * 16) % (360 * 16), 270 * 16);
        p.setFont(font);
        p.drawText(QRectF(frame.left(), spin.bottom() + spacing, frame.width(), fm.height()), Qt::AlignCenter,
            QStringLiteral("Starting…"));
    }
    p.setPen(QPen(NotchTheme::divider(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

// --- MirrorView

MirrorView::MirrorView(NotchState &state, CameraController &camera, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_camera(camera)
{
    m_stack = new QStackedLayout(this);
    m_ask = new PermissionPrompt(
        QStringLiteral("camera"), QStringLiteral("Check yourself before a call, right from the notch."),
        QStringLiteral("Allow Camera access"), [this] { m_camera.requestAccess(); }, this);
    m_deniedPage = new QWidget(this);
    auto *denied = new QVBoxLayout(m_deniedPage);
    denied->setSpacing(8);
    denied->addStretch(1);
    m_denied = new PermissionPrompt(
        QStringLiteral("video.slash"), QStringLiteral("Camera access is turned off for Velmora."),
        QStringLiteral("How to allow the camera"),
        [] { PermissionPrompting::openSettings(QStringLiteral("Privacy_Camera")); }, m_deniedPage);
    denied->addWidget(m_denied);
    auto *help = new TextLine(QStringLiteral("Join the group \u201cvideo\u201d and log in again, or use a local seat "
                                             "session, and the camera works here."),
        NotchTheme::caption(), NotchTheme::secondaryLabel(), m_deniedPage);
    help->setAlignment(Qt::AlignCenter);
    denied->addWidget(help);
    denied->addStretch(1);
    m_noCamera = new EmptyState(QStringLiteral("video.slash"), QStringLiteral("No camera found"),
        QStringLiteral("Plug one in and it appears here."), this);
    m_failure = new EmptyState(QStringLiteral("video.slash"), QStringLiteral("The camera couldn't be started"),
        QStringLiteral("It may be in use by another app."), this);
    m_preview = new MirrorPreview(m_camera, this);
    for (QWidget *page : {static_cast<QWidget *>(m_ask), m_deniedPage, static_cast<QWidget *>(m_noCamera),
             static_cast<QWidget *>(m_failure), static_cast<QWidget *>(m_preview)})
        m_stack->addWidget(page);
    m_header = new PanelHeaderBinding(this, m_state, subtitle());
    connect(&m_camera, &CameraController::changed, this, &MirrorView::refresh);
    refresh();
}

MirrorView::~MirrorView()
{
    if (isVisible())
        m_camera.stop();
}

MirrorView::Page MirrorView::currentPage() const
{
    switch (m_camera.authorization()) {
    case CameraAuthorization::notDetermined:
        return Page::prompt;
    case CameraAuthorization::restricted:
    case CameraAuthorization::denied:
        return Page::denied;
    case CameraAuthorization::authorized:
        break;
    }
    if (!m_camera.hasCamera())
        return Page::noCamera;
    if (m_camera.hasFailed() && !m_camera.isRunning())
        return Page::failed;
    return Page::preview;
}

// The header names the page below it, so the two never disagree.
QString MirrorView::subtitle() const
{
    switch (currentPage()) {
    case Page::prompt:
        return QStringLiteral("Camera check before a call");
    case Page::denied:
        return QStringLiteral("Camera access is off");
    case Page::noCamera:
        return QStringLiteral("No camera found");
    case Page::failed:
        return QStringLiteral("Camera unavailable");
    case Page::preview:
        break;
    }
    return m_camera.isRunning() ? QStringLiteral("Live · camera stops when the notch closes")
                                : QStringLiteral("Starting camera…");
}

QString MirrorView::pageName() const
{
    const QWidget *page = m_stack->currentWidget();
    if (page == m_ask)
        return QStringLiteral("prompt");
    if (page == m_deniedPage)
        return QStringLiteral("denied");
    if (page == m_noCamera)
        return QStringLiteral("noCamera");
    if (page == m_failure)
        return QStringLiteral("failed");
    return QStringLiteral("preview");
}

void MirrorView::refresh()
{
    m_header->setSubtitle(subtitle());
    QWidget *page = m_preview;
    switch (currentPage()) {
    case Page::prompt:
        page = m_ask;
        break;
    case Page::denied:
        page = m_deniedPage;
        break;
    case Page::noCamera:
        page = m_noCamera;
        break;
    case Page::failed:
        page = m_failure;
        break;
    case Page::preview:
        break;
    }
    m_stack->setCurrentWidget(page);
}

void MirrorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_camera.start();
}

void MirrorView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_camera.stop();
}
