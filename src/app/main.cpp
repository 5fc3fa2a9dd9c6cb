#include "core/app_settings.h"
#include "core/debug_log.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);
    (void)AppSettings::shared();
    DebugLog::write(QStringLiteral("app: started"));
    QLabel placeholder(QStringLiteral("Velmora"));
    placeholder.show();
    return app.exec();
}
