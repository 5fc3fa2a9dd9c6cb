#include "platform/dbus/peer_address.h"

namespace PeerAddress {

namespace {

constexpr qsizetype kMaxNameLength = 255;

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

} // namespace

bool isBusName(QStringView name)
{
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    const bool unique = name.front() == u':';
    if (unique)
        name = name.mid(1);
    int elements = 0;
    qsizetype elementStart = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name.at(i) == u'.') {
            if (i == elementStart)
                return false; // empty element: leading, trailing or doubled dot
            ++elements;
            elementStart = i + 1;
            continue;
        }
        const QChar c = name.at(i);
        if (!isNameChar(c))
            return false;
        if (!unique && i == elementStart && c.isDigit())
            return false;
    }
    return elements >= 2;
}

bool isObjectPath(QStringView path)
{
    if (path.isEmpty() || path.front() != u'/')
        return false;
    if (path.size() == 1)
        return true;
    if (path.back() == u'/')
        return false;
    QChar previous = u'/';
    for (qsizetype i = 1; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == u'/') {
            if (previous == u'/')
                return false;
        } else if (c == u'-' || !isNameChar(c)) {
            return false;
        }
        previous = c;
    }
    return true;
}

std::optional<QDBusMessage> methodCall(
    const QString &service, const QString &path, const QString &interface, const QString &method)
{
    if (!isBusName(service) || !isObjectPath(path))
        return std::nullopt;
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace PeerAddress
