#include "platform/autostart/desktop_exec.h"

#include <QFileInfo>

#include <algorithm>

namespace DesktopExec {
namespace {

bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

bool isUnwritableControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7f;
}

// The string-value layer: the key file's own escapes, applied over the Exec quoting.
QString escapeString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Lenient: an unknown escape stays as written, so entries that escaped only once still read.
QString unescapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        switch (next.unicode()) {
        case u's':
            out += QLatin1Char(' ');
            break;
        case u'n':
            out += QLatin1Char('\n');
            break;
        case u't':
            out += QLatin1Char('\t');
            break;
        case u'r':
            out += QLatin1Char('\r');
            break;
        case u'\\':
            out += QLatin1Char('\\');
            break;
        default:
            out += c;
            out += next;
        }
        ++i;
    }
    return out;
}

} // namespace

Result<QString> encode(const QString &program)
{
    if (program.isEmpty())
        return Result<QString>::failure(QStringLiteral("no program to start"));
    if (program.contains(QLatin1Char('=')))
        return Result<QString>::failure(
            QStringLiteral("the app's path holds \"=\", which a desktop entry cannot start"));
    for (const QChar c : program)
        if (isUnwritableControl(c))
            return Result<QString>::failure(
                QStringLiteral("the app's path holds a control character, which a desktop entry cannot hold"));

    QString argument = program;
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (std::any_of(argument.cbegin(), argument.cend(), isReserved)) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
        argument = quoted;
    }
    return escapeString(argument);
}

QString program(const QString &value)
{
    const QString line = unescapeString(value);
    qsizetype i = 0;
    while (i < line.size() && (line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t')))
        ++i;
    QString argument;
    if (i < line.size() && line.at(i) == QLatin1Char('"')) {
        bool closed = false;
        for (++i; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c == QLatin1Char('\\') && i + 1 < line.size() && QStringLiteral("\"`$\\").contains(line.at(i + 1))) {
                argument += line.at(++i);
            } else if (c == QLatin1Char('"')) {
                closed = true;
                break;
            } else {
                argument += c;
            }
        }
        if (!closed)
            return {};
    } else {
        for (; i < line.size() && line.at(i) != QLatin1Char(' ') && line.at(i) != QLatin1Char('\t'); ++i)
            argument += line.at(i);
    }
    argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return argument;
}

QString command(const QString &name, const QString &running, const QString &onPath)
{
    if (!onPath.isEmpty()) {
        const QString found = QFileInfo(onPath).canonicalFilePath();
        if (!found.isEmpty() && found == QFileInfo(running).canonicalFilePath())
            return name;
    }
    return running;
}

} // namespace DesktopExec
