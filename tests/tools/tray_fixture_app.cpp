// A small tray application of the tests' own: one tray icon with a tooltip and a menu whose
// entries log what the user chose. Quits on SIGTERM.
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("fixture-tray"));
    app.setApplicationDisplayName(QStringLiteral("Fixture Tray"));
    auto say = [](const QString &line) {
        std::fprintf(stdout, "%s\n", qPrintable(line));
        std::fflush(stdout);
    };

    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x1e, 0x90, 0xff));
        p.setPen(Qt::NoPen);
        p.drawEllipse(1, 1, 20, 20);
    }
    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Alpha item")), &QAction::triggered,
        [say] { say(QStringLiteral("fixture: Alpha item chosen")); });
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("Quit fixture")), &QAction::triggered, &app, &QApplication::quit);

    QSystemTrayIcon tray {QIcon(picture)};
    tray.setToolTip(QStringLiteral("Fixture tray tooltip"));
    tray.setContextMenu(&menu);
    QObject::connect(&tray, &QSystemTrayIcon::activated, [say](QSystemTrayIcon::ActivationReason reason) {
        say(QStringLiteral("fixture: activated %1").arg(int(reason)));
    });
    // Wait for the tray: Qt decides once, when the icon is first shown.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        poll.stop();
        tray.show();
        say(QStringLiteral("fixture: shown"));
    });
    poll.start(50);
    return app.exec();
}
