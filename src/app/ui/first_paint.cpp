#include "app/ui/first_paint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintWatch final : public QObject
{
public:
    FirstPaintWatch(QWidget *window, std::function<void()> then, int fallbackMs)
        : QObject(window)
        , m_then(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The paint runs after this returns; the call waits for the next turn of the loop,
        // when the frame has gone to the screen.
        if (event->type() == QEvent::Paint && !m_scheduled) {
            m_scheduled = true;
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    void fire()
    {
        if (!m_then)
            return;
        auto then = std::exchange(m_then, {});
        deleteLater();
        then();
    }

    std::function<void()> m_then;
    bool m_scheduled = false;
};

} // namespace

void afterFirstPaint(QWidget *window, std::function<void()> then, int fallbackMs)
{
    if (!window) {
        QTimer::singleShot(0, std::move(then));
        return;
    }
    new FirstPaintWatch(window, std::move(then), fallbackMs);
}
