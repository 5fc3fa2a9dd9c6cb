#include "platform/modules/app_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace AppModule {

QString dir()
{
    if (!QCoreApplication::instance())
        return {};
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral(VELMORA_MODULES_FROM_BIN));
}

Result<Symbol> resolveAt(const QString &path, const char *symbol)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return Result<Symbol>::failure(QStringLiteral("module %1 is not installed").arg(path));
    // Never unloaded: objects it made may outlive any one owner, and their code must stay mapped.
    QLibrary library(info.absoluteFilePath());
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        return Result<Symbol>::failure(QStringLiteral("module %1 failed to load: %2").arg(path, library.errorString()));
    const QFunctionPointer entry = library.resolve(symbol);
    if (!entry)
        return Result<Symbol>::failure(QStringLiteral("module %1 lacks %2").arg(path, QString::fromLatin1(symbol)));
    return Symbol {entry};
}

} // namespace AppModule
