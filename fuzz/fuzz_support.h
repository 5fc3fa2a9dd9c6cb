#pragma once

// Shared set-up of the fuzz targets: one QCoreApplication for the process, a private folder
// under the system's temporary folder, and writing an input where a reader expects a file.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

inline QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "velmora-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *instance = [] {
        // Qt's own warnings about odd input would drown libFuzzer's output.
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
        return new QCoreApplication(argc, argv);
    }();
    return *instance;
}

// A folder for the whole run; the targets clear what they wrote between inputs.
inline const QString &folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-fuzz-XXXXXX"));
    static const QString path = dir.path(); // path() answers a copy: keep one
    return path;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

// What the reader finds at a path: the input as a file, or, for an input starting with one of
// these lines, something that is no ordinary file (no JSON or text file the app reads starts with
// "#"). The seeds hold one of each.
enum class Shape { file, pipe, device, sparse };
inline Shape shapeOf(const QByteArray &content)
{
    if (content.startsWith("#pipe\n"))
        return Shape::pipe;
    if (content.startsWith("#device\n"))
        return Shape::device;
    if (content.startsWith("#sparse\n"))
        return Shape::sparse;
    return Shape::file;
}

// "#pipe": a FIFO without a writer; "#device": a link to /dev/zero; "#sparse": the rest of the
// input followed by a hole up to 2 GiB.
inline Shape placeFile(const QString &path, const QByteArray &content)
{
    const Shape shape = shapeOf(content);
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    switch (shape) {
    case Shape::pipe:
        ::mkfifo(native.constData(), 0600);
        break;
    case Shape::device:
        (void)::symlink("/dev/zero", native.constData());
        break;
    case Shape::sparse: {
        writeFile(path, content.mid(content.indexOf('\n') + 1));
        (void)::truncate(native.constData(), off_t(2) << 30);
        break;
    }
    case Shape::file:
        writeFile(path, content);
        break;
    }
    return shape;
}

// Stops the run at a broken invariant, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                             \
            abort();                                                                                                   \
        }                                                                                                              \
    } while (false)

} // namespace fuzz
