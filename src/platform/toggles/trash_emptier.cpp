#include "platform/toggles/trash_emptier.h"

#include "platform/worker/area_worker.h"

#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A real folder, not a link to one.
bool isRealDir(const fs::path &path)
{
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    return !ec && fs::is_directory(status);
}

bool isSticky(const fs::path &path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_ISVTX);
}

void emptyFolder(const fs::path &folder, QStringList &failures)
{
    if (!isRealDir(folder))
        return;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removeError;
        fs::remove_all(it->path(), removeError); // removes links themselves, never their targets
        if (removeError)
            failures << QString::fromStdString(it->path().string()) + QStringLiteral(": ")
                    + QString::fromStdString(removeError.message());
    }
    if (ec)
        failures << QString::fromStdString(folder.string()) + QStringLiteral(": ")
                + QString::fromStdString(ec.message());
}

} // namespace

TrashEmptier::TrashEmptier(Places places, QObject *parent)
    : ToggleBackend(parent)
    , m_places(std::move(places))
{ }

TrashEmptier::~TrashEmptier() = default;

TrashEmptier::Places TrashEmptier::systemPlaces()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return {dataHome + QStringLiteral("/Trash"),
        [] {
            QStringList tops;
            for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
                if (volume.isValid() && volume.isReady())
                    tops << volume.rootPath();
            return tops;
        },
        uint(::getuid())};
}

QStringList TrashEmptier::trashFolders(const Places &places)
{
    QStringList out;
    auto add = [&out](const fs::path &path) {
        const QString text = QString::fromStdString(path.lexically_normal().string());
        if (isRealDir(path) && !out.contains(text))
            out << text;
    };
    add(fs::path(places.homeTrash.toStdString()));
    const QStringList tops = places.volumeTops ? places.volumeTops() : QStringList();
    const std::string uid = std::to_string(places.uid);
    for (const QString &top : tops) {
        const fs::path root(top.toStdString());
        const fs::path shared = root / ".Trash";
        if (isRealDir(shared) && isSticky(shared))
            add(shared / uid);
        add(root / (".Trash-" + uid));
    }
    return out;
}

QStringList TrashEmptier::emptyNow(const Places &places)
{
    QStringList failures;
    for (const QString &folder : trashFolders(places)) {
        const fs::path trash(folder.toStdString());
        emptyFolder(trash / "files", failures);
        emptyFolder(trash / "info", failures);
        emptyFolder(trash / "expunged", failures);
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(trash / "directorysizes", ec)))
            fs::remove(trash / "directorysizes", ec);
    }
    return failures;
}

void TrashEmptier::trigger(const QString &, Done done)
{
    if (!m_worker)
        m_worker = std::make_unique<AreaWorker>(QStringLiteral("trash"));
    const Places places = m_places;
    m_worker->run<QStringList>([places] { return emptyNow(places); }, this,
        [done](QStringList failures) {
            if (failures.isEmpty())
                done(ToggleOutcome::ok());
            else
                done(ToggleOutcome::failed(
                    QStringLiteral("%1 not deleted, first %2").arg(failures.size()).arg(failures.first())));
        });
}
