#include "shelf/screenshot_names.h"

#include "platform/files/message_catalog.h"

#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace ScreenshotNames {
namespace {

struct Language
{
    const char *code; // as in a locale name: "de", "pt_BR"
    std::initializer_list<const char *> folders;
    std::initializer_list<const char *> names;
};

// The desktops' own words where no catalogue is installed: the GNOME Shell screenshot UI's
// folder and "Screenshot from %s", and the word Xfce's screenshooter and KDE's Spectacle put
// before their stamps ("Bildschirmfoto_20261213_214200").
const Language kLanguages[] = {
    {"de", {"Bildschirmfotos"}, {"Bildschirmfoto vom %s", "Bildschirmfoto_%d"}},
    {"fr", {"Captures d’écran"}, {"Capture d’écran du %s", "Capture d’écran_%d"}},
    {"es", {"Capturas de pantalla"}, {"Captura desde %s", "Captura de pantalla de %s", "Captura de pantalla_%d"}},
    {"it", {"Schermate"}, {"Schermata del %s", "Istantanea_%d"}},
    {"pt", {"Capturas de ecrã"}, {"Captura de ecrã de %s", "Captura de ecrã_%d"}},
    {"pt_BR", {"Capturas de tela"}, {"Captura de tela de %s", "Captura de tela_%d"}},
    {"nl", {"Schermafdrukken"}, {"Schermafdruk van %s", "Schermafdruk_%d"}},
    {"pl", {"Zrzuty ekranu"}, {"Zrzut ekranu z %s", "Przechwycenie obrazu ekranu_%d"}},
    {"cs", {"Snímky obrazovky"}, {"Snímek obrazovky z %s", "Snímek obrazovky_%d"}},
    {"ru", {"Снимки экрана"}, {"Снимок экрана от %s", "Снимок экрана_%d"}},
    {"uk", {"Знімки екрана"}, {"Знімок екрана з %s", "Знімок екрану_%d"}},
    {"tr", {"Ekran Görüntüleri"}, {"Ekran Görüntüsü - %s", "Ekran görüntüsü_%d"}},
    {"zh_CN", {"截图"}, {"截图 %s", "截图_%d"}},
    {"zh_TW", {"螢幕快照"}, {"螢幕快照 %s", "螢幕快照_%d"}},
    {"ja", {"スクリーンショット"}, {"スクリーンショット%s"}},
    {"ko", {"스크린샷"}, {"스크린샷 %s", "스크린샷_%d"}},
};

// The straight and the typographic apostrophe: desktops and their translations write either.
constexpr char16_t kStraight = u'\'';
constexpr char16_t kTypographic = u'\u2019';

bool isApostrophe(QChar c)
{
    return c == kStraight || c == kTypographic;
}

// Fixed words as a pattern, either apostrophe standing for both.
QString wordsPattern(const QString &words)
{
    QString pattern;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= words.size(); ++i) {
        if (i < words.size() && !isApostrophe(words.at(i)))
            continue;
        pattern += QRegularExpression::escape(words.mid(from, i - from));
        if (i < words.size())
            pattern += QStringLiteral("['\u2019]");
        from = i + 1;
    }
    return pattern;
}

// A name template as a pattern over the name without its extension: the fixed words exactly,
// "%s" any stamp, "%d" a stamp that starts with a digit. A tool's numbering of clashes passes.
QRegularExpression templatePattern(const QString &name)
{
    QString pattern = QStringLiteral("^");
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = name.indexOf(QLatin1Char('%'), from);
        if (at < 0 || at + 1 >= name.size()) {
            pattern += wordsPattern(name.mid(from));
            break;
        }
        pattern += wordsPattern(name.mid(from, at - from));
        const QChar kind = name.at(at + 1);
        if (kind == QLatin1Char('s'))
            pattern += QStringLiteral(".+");
        else if (kind == QLatin1Char('d'))
            pattern += QStringLiteral("\\d");
        else
            pattern += QRegularExpression::escape(name.mid(at, 2));
        from = at + 2;
    }
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

void addOnce(QStringList &list, const QString &text)
{
    if (!text.trimmed().isEmpty() && !list.contains(text))
        list.append(text);
}

// A folder name as written, then with the other apostrophe: a desktop may make either.
void addFolder(QStringList &folders, const QString &name)
{
    addOnce(folders, name);
    if (!std::any_of(name.cbegin(), name.cend(), isApostrophe))
        return;
    QString straight = name;
    QString typographic = name;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isApostrophe(name.at(i))) {
            straight[i] = kStraight;
            typographic[i] = kTypographic;
        }
    addOnce(folders, straight);
    addOnce(folders, typographic);
}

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
    // Translated desktop names: kLanguages.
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
        for (const Language &language : kLanguages)
            for (const char *name : language.names)
                list.append(templatePattern(QString::fromUtf8(name)));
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

Vocabulary builtIn(const QStringList &languages)
{
    Vocabulary words;
    addOnce(words.folders, QStringLiteral("Screenshots"));
    for (const QString &code : languages)
        for (const Language &language : kLanguages) {
            if (code != QLatin1String(language.code))
                continue;
            for (const char *folder : language.folders)
                addFolder(words.folders, QString::fromUtf8(folder));
            for (const char *name : language.names)
                addOnce(words.names, QString::fromUtf8(name));
        }
    return words;
}

Vocabulary installed(const CatalogLocations &where)
{
    Vocabulary words;
    // Each catalogue keeps only the messages looked up here.
    const auto firstCatalog
        = [&where](const QString &domain, const QStringList &messages) -> std::optional<MessageCatalog> {
        for (const QString &path : where.catalogPaths(domain))
            if (auto catalog = MessageCatalog::read(path, messages))
                return catalog;
        return std::nullopt;
    };
    const QString folderWord = QStringLiteral("Screenshots");
    const QStringList shellNames {QStringLiteral("Screenshot From %s"), QStringLiteral("Screenshot from %s")};
    const QString word = QStringLiteral("Screenshot");
    if (const auto shell = firstCatalog(QStringLiteral("gnome-shell"), QStringList {folderWord} + shellNames)) {
        if (const auto folder = shell->translate(folderWord))
            addFolder(words.folders, *folder);
        for (const QString &original : shellNames)
            if (const auto name = shell->translate(original); name && name->contains(QLatin1String("%s")))
                addOnce(words.names, *name);
    }
    // The word these two put before their stamps.
    if (const auto spectacle = firstCatalog(QStringLiteral("spectacle"), {word}))
        for (const QString &translated : spectacle->translationsInAnyContext(word))
            addOnce(words.names, translated + QStringLiteral("_%d"));
    if (const auto xfce = firstCatalog(QStringLiteral("xfce4-screenshooter"), {word}))
        if (const auto translated = xfce->translate(word))
            addOnce(words.names, *translated + QStringLiteral("_%d"));
    const Vocabulary known = builtIn(where.languages);
    QStringList folders = known.folders.mid(0, 1); // "Screenshots" first
    for (const QString &folder : std::as_const(words.folders))
        addOnce(folders, folder);
    for (const QString &folder : known.folders)
        addOnce(folders, folder);
    words.folders = folders;
    for (const QString &name : known.names)
        addOnce(words.names, name);
    return words;
}

Matcher::Matcher(const QStringList &extraNames)
{
    for (const QString &name : extraNames)
        m_extra.append(templatePattern(name));
}

bool Matcher::isKnownCaptureName(const QString &fileName) const
{
    if (!isImageName(fileName))
        return false;
    const QString base = QFileInfo(fileName).completeBaseName();
    for (const QList<QRegularExpression> *list : {&patterns(), &m_extra})
        for (const QRegularExpression &re : *list)
            if (re.match(base).hasMatch())
                return true;
    return false;
}

bool isKnownCaptureName(const QString &fileName)
{
    static const Matcher builtInOnly;
    return builtInOnly.isKnownCaptureName(fileName);
}

} // namespace ScreenshotNames
