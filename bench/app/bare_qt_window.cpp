// A bare Qt Widgets program for the page benchmark to compare against: a frameless,
// translucent window of the open panel's size at the top centre of the screen, showing one
// label, or with --caret one focused line edit with a placeholder, its caret blinking.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool caret = app.arguments().contains(QStringLiteral("--caret"));
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(&window);
    if (caret) {
        auto *field = new QLineEdit;
        field->setPlaceholderText(QStringLiteral("Type 24*7, 20% of 150, 5 km in mi, 120 usd in inr"));
        column->addWidget(field);
    } else {
        column->addWidget(new QLabel(QStringLiteral("Idle")));
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.setGeometry(screen.center().x() - 475, screen.top(), 950, 340);
    window.show();
    window.activateWindow();
    return app.exec();
}
