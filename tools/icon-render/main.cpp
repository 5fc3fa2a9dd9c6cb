// Build-time tool: renders an SVG into a square PNG of the given size, drawn as the app draws
// its windows' icon.
//   velmora-icon-render <in.svg> <side> <out.png>
#include "app/ui/app_icon.h"

#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <in.svg> <side> <out.png>\n", argv[0]);
        return 2;
    }
    const int side = std::atoi(argv[2]);
    if (side < 1 || side > 4096) {
        std::fprintf(stderr, "side must be 1 to 4096, not %s\n", argv[2]);
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read %s as SVG\n", argv[1]);
        return 1;
    }
    const QImage image = AppIcon::picture(svg, side);
    if (!image.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
