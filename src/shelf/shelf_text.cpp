/*
 * Rewrites a text character by character, turning control characters, backslashes and U+FFFD into
 * visible backslash escapes.
 */
#include "shelf/shelf_text.h"

namespace ShelfText {

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The backslash is doubled too, so a name containing a typed \n stays distinct from one
        // containing a newline.
        if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (u == u'\\')
            out += QLatin1String("\\\\");
        else if (u < 0x20 || u == 0x7f)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (u == 0xfffd)
            out += QLatin1String("\\ufffd");
        else
            out += c;
    }
    return out;
}

} // namespace ShelfText
