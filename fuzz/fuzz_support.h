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

// Stops the run at a broken invariant, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                             \
            abort();                                                                                                   \
        }                                                                                                              \
    } while (false)

} // namespace fuzz
