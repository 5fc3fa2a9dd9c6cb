// The yardstick: the least a Qt Widgets program does to show a black frameless label at the
// notch's place, and nothing else.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    label.setStyleSheet(QStringLiteral("background: black"));
    label.setGeometry(628, 0, 185, 32);
    label.show();
    return app.exec();
}
