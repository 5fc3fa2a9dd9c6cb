#pragma once

#include <QObject>
#include <QTextCursor>

class QPlainTextEdit;

// Lets the key presses that arrive together land in the document as one edit. The editor lays a
// paragraph out afresh after each edit, in time that grows with the paragraph's length; keys
// that come faster than that (a fast typist, key repeat, a paste of typed text) would each pay
// it and queue up behind one another. Inside one batch they pay it once: the batch closes before
// anything else reaches the editor (a paint, a click, a key that is not a character) and when
// the event loop comes round.
class TypingBatch final : public QObject
{
    Q_OBJECT
public:
    explicit TypingBatch(QPlainTextEdit *editor);
    ~TypingBatch() override;

    [[nodiscard]] bool isOpen() const { return m_open; }
    // Lands the open batch now, so the document's signals reach their receivers. Owners call it
    // in their destructors: while a widget is torn down its children hide and lose focus, and
    // the signals would then reach a receiver that is half gone.
    void finish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();

    QPlainTextEdit *m_editor;
    QTextCursor m_cursor;
    bool m_open = false;
};
