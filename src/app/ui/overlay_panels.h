#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

class AppSettings;
class QMimeData;
class LiveActivityCenter;
class NotchRootView;
class NotchState;

// The panel window that hosts the whole view tree. It hangs from the top of the screen; outside
// the shell it is transparent and, by its X input shape, lets the pointer through.
class NotchPanel final : public QWidget
{
    Q_OBJECT
public:
    NotchPanel(NotchState &state, AppSettings &settings, LiveActivityCenter &center);
    [[nodiscard]] NotchRootView *rootView() const { return m_root; }
    // The views' size; the window itself may be shorter for a while (nothing is drawn below
    // the closed notch).
    void setContentSize(QSize size);

    std::function<void()> onFileDrag;
    std::function<void(const QList<QUrl> &)> onDrop;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    NotchRootView *m_root;
    QSize m_contentSize;
};

// The small window exactly over the notch that takes clicks and file drops.
class NotchDropZonePanel final : public QWidget
{
    Q_OBJECT
public:
    NotchDropZonePanel();

    std::function<void()> onClick;
    std::function<void()> onDragEntered;
    std::function<void(const QList<QUrl> &)> onDrop;

    // Without a compositor the zone is drawn as the notch itself (black, rounded below).
    void setOpaqueNotch(bool opaque);

    // Local file URLs of a drag, in order; nothing for links and text.
    [[nodiscard]] static QList<QUrl> fileUrls(const QMimeData *mime);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool m_opaque = false;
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
