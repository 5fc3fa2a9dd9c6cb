#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AppSettings;
class QMimeData;
class LiveActivityCenter;
class NotchRootView;
class NotchState;
struct ShellActions;

// The panel window that hosts the whole view tree. It hangs from the top of the screen; outside
// the shell it is transparent and, by its X input shape, lets the pointer through.
class NotchPanel final : public QWidget
{
    Q_OBJECT
public:
    NotchPanel(NotchState &state, AppSettings &settings, LiveActivityCenter &center, const ShellActions &actions);
    [[nodiscard]] NotchRootView *rootView() const { return m_root; }
    // The views' size; the window itself may be shorter for a while (nothing is drawn below
    // the closed notch).
    void setContentSize(QSize size);

    std::function<void()> onFileDrag;
    std::function<void(const QList<QUrl> &)> onDrop;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    NotchRootView *m_root;
    QSize m_contentSize;
};

// The small window exactly over the notch that takes clicks and file drops. A page of the panel
// that takes drops (the shelf) is handed the drag that hovers the notch, from the moment the
// page appears: the pointer need not move first, as the toolkit would otherwise want.
class NotchDropZonePanel final : public QWidget
{
    Q_OBJECT
public:
    NotchDropZonePanel();

    std::function<void()> onClick;
    std::function<void()> onDragEntered;
    std::function<void(const QList<QUrl> &)> onDrop;
    // The page the panel shows now, if any.
    std::function<QWidget *()> currentPage;

    // A page came on screen (the panel opened, or another tool was chosen).
    void pageAppeared(QWidget *page);
    // The page the hovering drag was handed to, while it is.
    [[nodiscard]] QWidget *dragHandedTo() const { return m_handedTo; }

    // Without a compositor the zone cannot be clear: it shows what the panel beneath it shows
    // there (the closed notch, or the open panel's top), within the panel's outline.
    void setOpaqueNotch(bool opaque);
    // The panel's view under the zone, whose pixels the zone shows without a compositor.
    void setBeneath(NotchRootView *view);

    // Local file URLs of a drag, in order; nothing for links and text.
    [[nodiscard]] static QList<QUrl> fileUrls(const QMimeData *mime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The drag over the notch, as the toolkit last told of it.
    struct Drag
    {
        QPointer<const QMimeData> mime;
        Qt::DropActions actions;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        QPoint at; // in this window
    };
    void handDragTo(QWidget *page);
    void takeDragBack();
    static void deliver(QWidget *page, QEvent *event);

    // The zone's rectangle in the view beneath.
    [[nodiscard]] QRect rectBeneath() const;
    void followBeneath();

    bool m_opaque = false;
    QPointer<NotchRootView> m_beneath;
    bool m_rendering = false;
    std::optional<Drag> m_drag;
    QPointer<QWidget> m_handedTo;
};

// A full-screen gradient wallpaper behind the panel for recordings, above ordinary windows.
class DemoBackdropWindow final : public QWidget
{
    Q_OBJECT
public:
    DemoBackdropWindow();
    static void paintBackdrop(QPainter &p, const QRectF &rect);

protected:
    void paintEvent(QPaintEvent *event) override;
};
