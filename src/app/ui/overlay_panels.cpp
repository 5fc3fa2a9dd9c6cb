#include "app/ui/overlay_panels.h"

#include "app/ui/notch_root_view.h"
#include "app/ui/shell_painting.h"
#include "components/file_drops.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <utility>

namespace {

constexpr Qt::WindowFlags kOverlayFlags
    = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

void makeOverlayWindow(QWidget *w)
{
    w->setWindowFlags(kOverlayFlags);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    w->setAttribute(Qt::WA_NoSystemBackground);
}

} // namespace

NotchPanel::NotchPanel(
    NotchState &state, AppSettings &settings, LiveActivityCenter &center, const ShellActions &actions)
    : m_root(new NotchRootView(state, settings, center, actions, this))
{
    setObjectName(QStringLiteral("notchPanel"));
    setWindowTitle(QStringLiteral("Velmora panel"));
    makeOverlayWindow(this);
    setAcceptDrops(true);
}

void NotchPanel::setContentSize(QSize size)
{
    m_contentSize = size;
    m_root->setGeometry(QRect(QPoint(), size));
}

void NotchPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_root->setGeometry(QRect(QPoint(), m_contentSize.isEmpty() ? size() : m_contentSize));
}

void NotchPanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (NotchDropZonePanel::fileUrls(event->mimeData()).isEmpty() || !FileDrops::acceptAsCopy(event))
        return;
    if (onFileDrag)
        onFileDrag();
}

void NotchPanel::dragMoveEvent(QDragMoveEvent *event)
{
    // Answered again at each move: a modifier pressed on the way changes what the source proposes.
    if (!NotchDropZonePanel::fileUrls(event->mimeData()).isEmpty())
        FileDrops::acceptAsCopy(event);
}

void NotchPanel::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = NotchDropZonePanel::fileUrls(event->mimeData());
    if (urls.isEmpty() || !FileDrops::acceptAsCopy(event))
        return;
    if (onDrop)
        onDrop(urls);
}

NotchDropZonePanel::NotchDropZonePanel()
{
    setObjectName(QStringLiteral("notchDropZone"));
    setWindowTitle(QStringLiteral("Velmora drop zone"));
    makeOverlayWindow(this);
    setAcceptDrops(true);
}

QList<QUrl> NotchDropZonePanel::fileUrls(const QMimeData *mime)
{
    QList<QUrl> out;
    if (!mime || !mime->hasUrls())
        return out;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            out << url;
    return out;
}

void NotchDropZonePanel::setOpaqueNotch(bool opaque)
{
    m_opaque = opaque;
    followBeneath();
}

void NotchDropZonePanel::setBeneath(NotchRootView *view)
{
    if (m_beneath)
        m_beneath->removeEventFilter(this);
    m_beneath = view;
    if (view) {
        view->installEventFilter(this);
        connect(view, &NotchRootView::shapeChanged, this, &NotchDropZonePanel::followBeneath);
    }
    followBeneath();
}

QRect NotchDropZonePanel::rectBeneath() const
{
    if (!m_beneath)
        return {};
    return QRect(m_beneath->mapFromGlobal(geometry().topLeft()), size());
}

void NotchDropZonePanel::followBeneath()
{
    if (!m_opaque) {
        clearMask();
        update();
        return;
    }
    // Within the outline the panel paints under the zone (an empty mask would be none at all).
    const QRect beneath = rectBeneath();
    const QRegion painted
        = m_beneath ? (m_beneath->paintedRegion() & beneath).translated(-beneath.topLeft()) : QRegion();
    setMask(painted.isEmpty() ? QRegion(ShellPainting::shellPath(QRectF(rect()), 14).toFillPolygon().toPolygon())
                              : painted);
    update();
}

bool NotchDropZonePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The panel repainted under the zone: so does the zone (but not for its own copy of it).
    if (watched == m_beneath && event->type() == QEvent::Paint && m_opaque && !m_rendering
        && static_cast<QPaintEvent *>(event)->region().intersects(rectBeneath()))
        update();
    return QWidget::eventFilter(watched, event);
}

void NotchDropZonePanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    followBeneath();
}

void NotchDropZonePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followBeneath();
}

void NotchDropZonePanel::paintEvent(QPaintEvent *)
{
    if (!m_opaque)
        return;
    QPainter p(this);
    const QRect beneath = rectBeneath();
    if (m_beneath && m_beneath->paintedRegion().intersects(beneath)) {
        m_rendering = true;
        m_beneath->render(&p, QPoint(), QRegion(beneath), QWidget::DrawChildren);
        m_rendering = false;
        return;
    }
    ShellPainting::paintShell(p, QRectF(rect()), 14, false);
}

void NotchDropZonePanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onClick)
        onClick();
}

void NotchDropZonePanel::dragEnterEvent(QDragEnterEvent *event)
{
    // A copy badge for anything with URLs; only files open the shelf and can be dropped.
    if (!event->mimeData()->hasUrls() || !FileDrops::acceptAsCopy(event))
        return;
    m_drag = Drag {
        event->mimeData(), event->possibleActions(), event->buttons(), event->modifiers(), event->position().toPoint()};
    if (onDragEntered && !fileUrls(event->mimeData()).isEmpty())
        onDragEntered();
    // The page may be on screen already (the panel was open on it), or have come with the call.
    if (currentPage)
        handDragTo(currentPage());
}

void NotchDropZonePanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasUrls() || !FileDrops::acceptAsCopy(event))
        return;
    if (m_drag)
        m_drag->at = event->position().toPoint();
}

void NotchDropZonePanel::dragLeaveEvent(QDragLeaveEvent *)
{
    takeDragBack();
    m_drag.reset();
}

void NotchDropZonePanel::dropEvent(QDropEvent *event)
{
    takeDragBack();
    m_drag.reset();
    const QList<QUrl> urls = fileUrls(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    if (!FileDrops::acceptAsCopy(event))
        return;
    if (onDrop)
        onDrop(urls);
}

void NotchDropZonePanel::pageAppeared(QWidget *page)
{
    if (m_drag)
        handDragTo(page);
}

void NotchDropZonePanel::handDragTo(QWidget *page)
{
    if (!m_drag || !m_drag->mime || !page || page == m_handedTo || !page->acceptDrops())
        return;
    takeDragBack();
    // The drag stays over the notch, above the page: the page hears of it at its nearest point.
    const QPoint pointer = page->mapFromGlobal(mapToGlobal(m_drag->at));
    const QPoint at(std::clamp(pointer.x(), 0, std::max(0, page->width() - 1)),
        std::clamp(pointer.y(), 0, std::max(0, page->height() - 1)));
    QDragEnterEvent enter(at, m_drag->actions, m_drag->mime, m_drag->buttons, m_drag->modifiers);
    deliver(page, &enter);
    if (enter.isAccepted())
        m_handedTo = page;
}

void NotchDropZonePanel::deliver(QWidget *page, QEvent *event)
{
    // Straight to the page's own handlers: sent through the application, an accepted enter would
    // make the page the toolkit's drop target, which then takes the moves, the leave and the drop
    // that belong to the notch.
    static_cast<QObject *>(page)->event(event);
}

void NotchDropZonePanel::takeDragBack()
{
    if (!m_handedTo)
        return;
    QDragLeaveEvent leave;
    deliver(std::exchange(m_handedTo, nullptr), &leave);
}

DemoBackdropWindow::DemoBackdropWindow()
{
    setObjectName(QStringLiteral("demoBackdrop"));
    setWindowTitle(QStringLiteral("Velmora backdrop"));
    // A plain window, not a tool one: a tool window is transient for the app's group, and window
    // managers keep the newest of those on top, over the notch mapped before it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DemoBackdropWindow::paintBackdrop(QPainter &p, const QRectF &r)
{
    const auto rgb = [](double red, double green, double blue, double a = 1.0) {
        return QColor::fromRgbF(
            static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), static_cast<float>(a));
    };
    QLinearGradient base(r.topLeft(), r.bottomLeft());
    base.setColorAt(0, rgb(0.29, 0.37, 0.88));
    base.setColorAt(0.5, rgb(0.13, 0.19, 0.5));
    base.setColorAt(1, rgb(0.04, 0.07, 0.25));
    p.fillRect(r, base);
    const auto glow = [&](double ux, double uy, double radius, QColor c) {
        QRadialGradient g(QPointF(r.left() + ux * r.width(), r.top() + uy * r.height()), radius);
        g.setColorAt(0, c);
        c.setAlphaF(0);
        g.setColorAt(1, c);
        p.fillRect(r, g);
    };
    glow(0.18, 0.0, 900, rgb(1.0, 0.62, 0.04, 0.45));
    glow(0.82, 0.08, 900, rgb(0.75, 0.35, 0.95, 0.5));
    glow(0.5, 1.1, 1200, rgb(0.12, 0.28, 0.79, 0.9));
}

void DemoBackdropWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBackdrop(p, QRectF(rect()));
}
