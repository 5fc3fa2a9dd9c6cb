#include "components/caret_rest.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimerEvent>

CaretRest::CaretRest(int restAfterMs, QObject *parent)
    : QObject(parent)
    , m_restAfterMs(restAfterMs)
{
    m_sinceInput.start();
    m_timer.start(m_restAfterMs, this);
    QGuiApplication::instance()->installEventFilter(this);
}

CaretRest::~CaretRest()
{
    // Not while the application goes: its style hints may be gone already.
    if (m_resting && QGuiApplication::instance())
        wake();
}

void CaretRest::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    new CaretRest(kRestAfterMs, QGuiApplication::instance());
}

bool CaretRest::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
        // Seen before the receiver: an editor that gains focus reads the flash time back.
        m_sinceInput.restart();
        if (m_resting)
            wake();
        if (!m_timer.isActive())
            m_timer.start(m_restAfterMs, this);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CaretRest::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Input restarts only the clock, not the timer: one firing per period, whatever was typed.
    const qint64 quiet = m_sinceInput.elapsed();
    if (quiet < m_restAfterMs) {
        m_timer.start(int(m_restAfterMs - quiet), this);
        return;
    }
    m_timer.stop();
    rest();
}

void CaretRest::rest()
{
    QStyleHints *hints = QGuiApplication::styleHints();
    m_flashTime = hints->cursorFlashTime();
    if (m_flashTime == 0)
        return; // the desktop asks for a steady caret already
    m_resting = true;
    hints->setCursorFlashTime(0);
}

void CaretRest::wake()
{
    m_resting = false;
    QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}
