#include "shelf/screenshot_names.h"

#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

namespace ScreenshotNames {
namespace {

struct Pattern
{
    const char *tool;
    const char *regex; // matched against the name without its extension
    bool anyCase = false;
};

// The tools' default names. Dates are written by the tools in their own formats; only the fixed
// words and the shape of the stamp are matched, so a tool's numbering of clashes ("… 2", "_1")
// passes too.
constexpr Pattern kPatterns[] = {
    // GNOME ("Screenshot from 2024-01-01 12-00-00"), KDE ("Screenshot_20240101_120000"), Xfce
    // ("Screenshot_2024-01-01_12-00-00") and most others start with the English word.
    {"English desktop name", "^screenshot", true},
    // GNOME's translated "Screenshot from %s".
    {"GNOME, German", "^Bildschirmfoto vom "},
    {"GNOME, French", "^Capture d[\u2019']écran du "},
    {"GNOME, Spanish", "^Captura de pantalla de "},
    {"GNOME, Brazilian Portuguese", "^Captura de tela de "},
    {"GNOME, Portuguese", "^Captura de ecrã de "},
    {"GNOME, Italian", "^Schermata del "},
    {"GNOME, Dutch", "^Schermafdruk van "},
    {"GNOME, Polish", "^Zrzut ekranu z "},
    {"GNOME, Russian", "^Снимок экрана от "},
    {"GNOME, Japanese", "^スクリーンショット"},
    // Flameshot: "%F_%H-%M", "2024-01-01_12-00".
    {"Flameshot", "^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}(_\\d+)?$"},
    // grim: "20240101_12h00m00s_grim".
    {"grim", "^\\d{8}_\\d{2}h\\d{2}m\\d{2}s_grim$"},
    // scrot: "2024-01-01-120000_1920x1080_scrot".
    {"scrot", "^\\d{4}-\\d{2}-\\d{2}-\\d{6}_\\d+x\\d+_scrot(_\\d+)?$"},
};

const QList<QRegularExpression> &patterns()
{
    static const QList<QRegularExpression> compiled = [] {
        QList<QRegularExpression> list;
        for (const Pattern &p : kPatterns) {
            QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
            if (p.anyCase)
                options |= QRegularExpression::CaseInsensitiveOption;
            list.append(QRegularExpression(QString::fromUtf8(p.regex), options));
        }
        return list;
    }();
    return compiled;
}

} // namespace

bool isImageName(const QString &fileName)
{
    static const QStringList kExtensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("webp"), QStringLiteral("avif"), QStringLiteral("heic"), QStringLiteral("heif"),
        QStringLiteral("jxl"), QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("ppm"), QStringLiteral("qoi")};
    if (fileName.startsWith(QLatin1Char('.')))
        return false; // hidden: a tool's temporary file
    return kExtensions.contains(QFileInfo(fileName).suffix().toLower());
}

bool isKnownCaptureName(const QString &fileName)
{
    if (!isImageName(fileName))
        return false;
    const QString base = QFileInfo(fileName).completeBaseName();
    for (const QRegularExpression &re : patterns()) {
        if (re.match(base).hasMatch())
            return true;
    }
    return false;
}

} // namespace ScreenshotNames
