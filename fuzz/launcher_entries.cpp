// The launcher's readers: gsettings' favourites answer, KDE's panel file, the favourites they
// name (desktop ids, file URLs, paths) resolved to installed desktop entries, and a window's
// names matched against the entries. The input gives the answer, the panel file and one entry.
#include "fuzz_support.h"
#include "platform/clock/clock.h"
#include "platform/launcher/linux_launcher_source.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString text(FuzzedDataProvider &in, size_t max)
{
    const std::string s = in.ConsumeRandomLengthString(max);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QByteArray bytes(FuzzedDataProvider &in, size_t max)
{
    const std::string s = in.ConsumeRandomLengthString(max);
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    FuzzedDataProvider in(data, size);
    const QString root = fuzz::folder() + QStringLiteral("/launcher");
    const QString dataDir = root + QStringLiteral("/share");
    const QString configDir = root + QStringLiteral("/config");
    QDir(root).removeRecursively();

    const QString gsettingsAnswer = text(in, 512);
    fuzz::writeFile(configDir + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"), bytes(in, 1024));
    // The entry sits where one of the favourites' forms finds it: a plain id or a KDE subfolder.
    const QString entryPath = dataDir
        + (in.ConsumeBool() ? QStringLiteral("/applications/org.example.App.desktop")
                            : QStringLiteral("/applications/kde/app.desktop"));
    const QString windowNames[] = {text(in, 32), text(in, 32), text(in, 32), text(in, 32)};
    fuzz::writeFile(entryPath, bytes(in, 4096));

    const QStringList gnome = LinuxLauncherSource::parseStringArray(gsettingsAnswer);
    for (const QString &id : gnome)
        FUZZ_CHECK(!id.isEmpty());

    LinuxLauncherSource source(Clock::system(),
        {{dataDir}, configDir, QStringLiteral("/nonexistent/gsettings"), QStringLiteral("/nonexistent/gio"),
            QStringLiteral("velmora"), true});
    for (const DesktopApp &app : source.favourites())
        FUZZ_CHECK(app.path.startsWith(QLatin1Char('/')));
    for (const QString &favourite : gnome)
        if (const auto app = source.resolve(favourite))
            FUZZ_CHECK(!app->path.isEmpty());

    DesktopEntries entries(Clock::system(), {dataDir});
    if (const auto entry = entries.match(windowNames[0], windowNames[1], windowNames[2], windowNames[3]))
        FUZZ_CHECK(entry->path == entryPath);
    return 0;
}
