// A window the end-to-end tests drag files from, as a file manager would: pressing in it and
// moving the pointer starts a drag that carries the files named on the command line. Like a file
// manager's, the drag offers copy, move and link and proposes a move; it prints what the target
// answered.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {
const char *actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "nothing";
    }
}

class DragSource final : public QWidget
{
public:
    explicit DragSource(QList<QUrl> urls)
        : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("velmora drag source"));
        setFixedSize(200, 120);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(60, 140, 90));
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        m_press = e->position().toPoint();
        std::printf("pressed\n");
        std::fflush(stdout);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_started || !(e->buttons() & Qt::LeftButton)
            || (e->position().toPoint() - m_press).manhattanLength() < QApplication::startDragDistance())
            return;
        m_started = true;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls(m_urls);
        drag->setMimeData(mime);
        // What the window under the pointer would do with a drop, as it says so.
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            std::printf("drop target: %s\n", action == Qt::IgnoreAction ? "refuses" : "accepts");
            std::fflush(stdout);
        });
        std::printf("drag started\n");
        std::fflush(stdout);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
        std::printf("drag ended: %s\n", action == Qt::IgnoreAction ? "refused" : "accepted");
        std::printf("drag answered: %s\n", actionName(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> m_urls;
    QPoint m_press;
    bool m_started = false;
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls.append(QUrl::fromUserInput(QString::fromLocal8Bit(argv[i])));
    DragSource window(urls);
    window.move(200, 400);
    window.show();
    return QApplication::exec();
}
