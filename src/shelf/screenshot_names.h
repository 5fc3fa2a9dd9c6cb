#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

struct CatalogLocations;

// Which new files count as screenshots. In a folder meant for them any new image does; in a
// shared folder (Pictures, the Desktop) only a name that a known screenshot tool gives by
// default, translated desktop names included.
namespace ScreenshotNames {

// What one desktop language calls its screenshots: the folder under Pictures the desktop saves
// them in, and the names it gives them as templates ("%s": any stamp, "%d": a digit starts the
// stamp).
struct Vocabulary
{
    QStringList folders;
    QStringList names;
    friend bool operator==(const Vocabulary &, const Vocabulary &) = default;
};

// The words known here for these languages (most wanted first, as CatalogLocations gives them);
// "Screenshots" always.
[[nodiscard]] Vocabulary builtIn(const QStringList &languages);
// The words the installed desktop's own catalogues give in the user's languages, then the
// built-in ones. Reads the catalogues: never on the GUI thread.
[[nodiscard]] Vocabulary installed(const CatalogLocations &where);

// A picture by its name's extension (the file may still be half written).
[[nodiscard]] bool isImageName(const QString &fileName);

// Tells capture names: the known tools' own, every built-in translation, and the extra name
// templates given (a desktop's catalogues).
class Matcher
{
public:
    explicit Matcher(const QStringList &extraNames = {});
    [[nodiscard]] bool isKnownCaptureName(const QString &fileName) const;

private:
    QList<QRegularExpression> m_extra;
};

// An image whose name one of the known tools gives its captures.
[[nodiscard]] bool isKnownCaptureName(const QString &fileName);

} // namespace ScreenshotNames
