/*
 * Builds a German locale with localedef unless an earlier run left one in the folder, and points
 * the C library there through LOCPATH. Returns the locale's name once a trial setlocale gives a
 * decimal comma, otherwise an empty string with the reason in *why.
 */
#include "comma_locale.h"

#include "support/child_process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstring>

namespace testenv {

QString commaDecimalLocale(QString *why)
{
    const QString name = QStringLiteral("de_DE.UTF-8");
    const QString folder = QStringLiteral(VELMORA_TEST_LOCALE_DIR);
    const QString target = folder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(target + QStringLiteral("/LC_NUMERIC"))) {
        QDir().mkpath(folder);
        // Built aside and renamed into place: test processes may race to build it.
        QTemporaryDir scratch(folder + QStringLiteral("/build-XXXXXX"));
        const QString built = scratch.path() + QLatin1Char('/') + name;
        testenv::ChildProcess localedef;
        localedef.setProcessChannelMode(QProcess::MergedChannels);
        localedef.start(QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"), built});
        // The exit code is not consulted: after at most two minutes (120000 ms), the LC_NUMERIC
        // file decides.
        if (!localedef.waitForFinished(120000) || !QFileInfo::exists(built + QStringLiteral("/LC_NUMERIC"))) {
            *why = QStringLiteral("localedef could not build de_DE.UTF-8 (is the locales package installed?): ")
                + QString::fromLocal8Bit(localedef.readAll());
            return {};
        }
        // The rename fails if another process got there first; its LC_NUMERIC then serves as well.
        if (!QDir().rename(built, target) && !QFileInfo::exists(target + QStringLiteral("/LC_NUMERIC"))) {
            *why = QStringLiteral("could not move the built locale to ") + target;
            return {};
        }
    }
    // Must come before the setlocale trial below, and stays set for the caller's own setlocale.
    qputenv("LOCPATH", QFile::encodeName(folder));
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, since the next setlocale call may overwrite the string previous points to.
    const QByteArray restore = previous ? QByteArray(previous) : QByteArray("C");
    const bool usable = std::setlocale(LC_NUMERIC, name.toLatin1().constData())
        && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    std::setlocale(LC_NUMERIC, restore.constData());
    if (!usable) {
        *why = QStringLiteral("the generated locale has no decimal comma");
        return {};
    }
    return name;
}

} // namespace testenv
