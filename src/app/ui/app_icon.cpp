#include "app/ui/app_icon.h"

#include <QPixmap>

// Outside any namespace: the resource initialiser of a static library must be named here.
static void initWindowIconResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(window_icon);
        return true;
    }();
    (void)done;
}

namespace AppIcon {

QIcon make()
{
    initWindowIconResources();
    QSvgRenderer svg(QStringLiteral(":/app/icon.svg"));
    if (!svg.isValid())
        return {};
    // Pictures of fixed sizes, not a scalable icon: the window system is handed each size once,
    // and nothing loads an icon engine for it.
    QIcon icon;
    for (const int side : kSizes)
        icon.addPixmap(QPixmap::fromImage(picture(svg, side)));
    return icon;
}

} // namespace AppIcon
