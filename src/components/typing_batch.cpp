#include "components/typing_batch.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// A key that only puts its character into the text, where the cursor is.
bool typesACharacter(const QKeyEvent &event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event.text();
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

} // namespace

TypingBatch::TypingBatch(QPlainTextEdit *editor)
    : QObject(editor)
    , m_editor(editor)
{
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
}

// The editor is being torn down (this is its child): nothing of it may be touched.
TypingBatch::~TypingBatch() = default;

bool TypingBatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        break;
    case QEvent::KeyPress:
        if (watched == m_editor && !m_editor->isReadOnly() && typesACharacter(*static_cast<QKeyEvent *>(event))) {
            open();
            break;
        }
        finish();
        break;
    case QEvent::KeyRelease:
    case QEvent::InputMethodQuery:
    case QEvent::Timer:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::ChildPolished:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::DynamicPropertyChange:
        break;
    default:
        // Anything else may look at the layout or the text's signals: the edit ends first.
        finish();
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TypingBatch::open()
{
    if (m_open)
        return;
    m_open = true;
    m_cursor = QTextCursor(m_editor->document());
    m_cursor.beginEditBlock();
    QTimer::singleShot(0, this, &TypingBatch::finish);
}

void TypingBatch::finish()
{
    if (!m_open)
        return;
    m_open = false;
    m_cursor.endEditBlock();
    m_editor->ensureCursorVisible();
}
