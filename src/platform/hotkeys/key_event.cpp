#include "platform/hotkeys/key_event.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

// From libX11; its header defines macros (KeyPress, None, Bool) that would clash with ours.
extern "C" char *XKeysymToString(unsigned long keysym);

namespace {

quint32 keysymFromQtKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return quint32(0xffbe + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0xff0d;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Print:
        return 0xff61;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Menu:
        return 0xff67;
    case Qt::Key_MediaPlay:
        return 0x1008ff14;
    case Qt::Key_MediaNext:
        return 0x1008ff17;
    case Qt::Key_MediaPrevious:
        return 0x1008ff16;
    case Qt::Key_VolumeUp:
        return 0x1008ff13;
    case Qt::Key_VolumeDown:
        return 0x1008ff11;
    default:
        break;
    }
    // Printable Latin-1 keys share their code with the keysym.
    if ((key >= 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff))
        return quint32(key);
    return 0;
}

quint32 keysymAtFirstLevel(quint32 scanCode)
{
    if (scanCode == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return 0;
    // Recording is rare: a fresh table each time is always current with the keyboard mapping.
    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
    const quint32 sym = syms ? xcb_key_symbols_get_keysym(syms, xcb_keycode_t(scanCode), 0) : 0;
    if (syms)
        xcb_key_symbols_free(syms);
    return sym;
}

} // namespace

QString keysymText(quint32 keysym)
{
    if ((keysym > 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return QString(QChar(char16_t(keysym)));
    if ((keysym & 0xff000000) == 0x01000000) {
        const char32_t unicode = keysym & 0xffffff;
        return QString::fromUcs4(&unicode, 1);
    }
    return {};
}

KeyPress keyPressFromEvent(const QKeyEvent &event)
{
    KeyPress press;
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (mods & Qt::ControlModifier)
        press.modifiers |= KeyMask::ctrl;
    if (mods & Qt::AltModifier)
        press.modifiers |= KeyMask::alt;
    if (mods & Qt::ShiftModifier)
        press.modifiers |= KeyMask::shift;
    if (mods & Qt::MetaModifier)
        press.modifiers |= KeyMask::super;
    press.keysym = keysymAtFirstLevel(event.nativeScanCode());
    if (press.keysym == 0) {
        // Off X: the keypad's digits are the keypad's own keys, as X names them.
        const int key = event.key();
        press.keysym = (event.modifiers() & Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9
            ? quint32(0xffb0 + (key - Qt::Key_0))
            : keysymFromQtKey(key);
    }
    press.text = keysymText(press.keysym);
    press.name = keysymName(press.keysym);
    return press;
}

QString keysymName(quint32 keysym)
{
    if (keysym == 0)
        return {};
    // The X library's own table: a lookup, no connection to a server.
    if (const char *name = XKeysymToString(keysym))
        return QString::fromLatin1(name);
    return QStringLiteral("0x%1").arg(keysym, 0, 16);
}

bool grabAllKeys(QWindow &window)
{
    // Qt asks the server and waits for its answer.
    return window.setKeyboardGrabEnabled(true);
}

void releaseAllKeys(QWindow &window)
{
    window.setKeyboardGrabEnabled(false);
    // Qt only queues the release: a key typed before its next round would still come here.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        xcb_flush(x11->connection());
}
