#include "tools/key_combo.h"

#include <limits>

namespace {

// Keys that only change others (Shift_L … Hyper_R, the ISO lock and level keys).
bool isModifierKeysym(quint32 keysym)
{
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe13);
}

// X's name of a key that types nothing, as the settings show it: "KP_1" reads "Keypad 1",
// "XF86AudioPlay" reads "AudioPlay", "Scroll_Lock" reads "Scroll Lock".
QString shownKeysymName(QString name)
{
    if (name.startsWith(QLatin1String("KP_")))
        name = QStringLiteral("Keypad ") + name.mid(3);
    else if (name.startsWith(QLatin1String("XF86")) && name.size() > 4)
        name = name.mid(4);
    return name.replace(u'_', u' ');
}

} // namespace

std::optional<KeyCombo> KeyCombo::fromKeyPress(const KeyPress &press)
{
    const QString function = functionKeyName(press.keysym);
    if (function.isEmpty() && !(press.modifiers & (KeyMask::ctrl | KeyMask::alt | KeyMask::super)))
        return std::nullopt;
    if (press.keysym == 0 || isModifierKeysym(press.keysym))
        return std::nullopt;
    QString name = function;
    if (name.isEmpty())
        name = specialKeyName(press.keysym);
    if (name.isEmpty())
        name = press.text.toUpper();
    // Any other key with a modifier is a shortcut too, named as X names it.
    if (name.isEmpty())
        name = shownKeysymName(press.name);
    if (name.isEmpty())
        return std::nullopt;
    const quint32 mask = press.modifiers & KeyMask::all;
    return KeyCombo {press.keysym, mask, modifierPrefix(mask) + name};
}

QString KeyCombo::functionKeyName(quint32 keysym)
{
    if (keysym >= Keysym::f1 && keysym <= Keysym::f15)
        return QStringLiteral("F%1").arg(keysym - Keysym::f1 + 1);
    return {};
}

QString KeyCombo::specialKeyName(quint32 keysym)
{
    switch (keysym) {
    case Keysym::space:
        return QStringLiteral("Space");
    case Keysym::returnKey:
        return QStringLiteral("Return");
    case Keysym::tab:
        return QStringLiteral("Tab");
    case Keysym::left:
        return QStringLiteral("Left");
    case Keysym::right:
        return QStringLiteral("Right");
    case Keysym::down:
        return QStringLiteral("Down");
    case Keysym::up:
        return QStringLiteral("Up");
    case Keysym::backspace:
        return QStringLiteral("Backspace");
    case Keysym::deleteKey:
        return QStringLiteral("Delete");
    case Keysym::home:
        return QStringLiteral("Home");
    case Keysym::end:
        return QStringLiteral("End");
    case Keysym::pageUp:
        return QStringLiteral("Page Up");
    case Keysym::pageDown:
        return QStringLiteral("Page Down");
    default:
        return {};
    }
}

QString KeyCombo::modifierPrefix(quint32 modifiers)
{
    QString prefix;
    if (modifiers & KeyMask::ctrl)
        prefix += QStringLiteral("Ctrl+");
    if (modifiers & KeyMask::alt)
        prefix += QStringLiteral("Alt+");
    if (modifiers & KeyMask::shift)
        prefix += QStringLiteral("Shift+");
    if (modifiers & KeyMask::super)
        prefix += QStringLiteral("Super+");
    return prefix;
}

QJsonObject KeyCombo::toJson() const
{
    return QJsonObject {{QStringLiteral("keyCode"), double(keyCode)}, {QStringLiteral("modifiers"), double(modifiers)},
        {QStringLiteral("display"), display}};
}

namespace {

std::optional<quint32> unsigned32(const QJsonObject &object, const QString &key, QString *why)
{
    const QJsonValue v = object.value(key);
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > double(std::numeric_limits<quint32>::max()) || d != double(qint64(d))) {
        if (why)
            *why = QStringLiteral("\"%1\" is not a whole number from 0 to 4294967295").arg(key);
        return std::nullopt;
    }
    return quint32(qint64(d));
}

} // namespace

std::optional<KeyCombo> KeyCombo::fromJson(const QJsonValue &value, QString *why)
{
    if (!value.isObject()) {
        if (why)
            *why = QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto keyCode = unsigned32(object, QStringLiteral("keyCode"), why);
    if (!keyCode)
        return std::nullopt;
    const auto modifiers = unsigned32(object, QStringLiteral("modifiers"), why);
    if (!modifiers)
        return std::nullopt;
    const QJsonValue display = object.value(QStringLiteral("display"));
    if (!display.isString()) {
        if (why)
            *why = QStringLiteral("\"display\" is not a string");
        return std::nullopt;
    }
    return KeyCombo {*keyCode, *modifiers, display.toString()};
}
