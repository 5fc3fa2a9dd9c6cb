#pragma once

#include "components/panel_header_binding.h"
#include "components/row_background.h"
#include "components/text_line.h"
#include "today/notes_store.h"
#include "today/ui/page_kit.h"

#include <QPlainTextEdit>
#include <QWidget>

class TypingBatch;
class Clock;
class ChipButton;
class ClockTimer;
class ProminentChip;
class NotchState;

// One note in the list: title, when it was edited, preview, and a trash button under the pointer.
class NoteRow final : public RowBackground
{
    Q_OBJECT
public:
    NoteRow(const Note &note, bool selected, const QDateTime &now, QWidget *parent = nullptr);
    void update(const Note &note, bool selected, const QDateTime &now);
    [[nodiscard]] const Note &note() const { return m_note; }
    [[nodiscard]] TextLine *titleLine() const { return m_title; }
    [[nodiscard]] TodayKit::SymbolButton *trashButton() const { return m_trash; }

    // The time today, "Yesterday", or day and short month.
    [[nodiscard]] static QString when(const QDateTime &updated, const QDateTime &now);

signals:
    void selectRequested();
    void deleteRequested();

private:
    Note m_note;
    TextLine *m_title;
    TextLine *m_when;
    TextLine *m_preview;
    TodayKit::SymbolButton *m_trash;
};

// The "notes" tool: the list of notes, an editor for the selected one and a footer with counts,
// the saved time and a two-press delete.
class NotesView final : public QWidget
{
    Q_OBJECT
public:
    NotesView(NotesStore &store, NotchState &state, Clock &clock, QWidget *parent = nullptr);
    ~NotesView() override;

    [[nodiscard]] static QString countsText(const QString &text);
    [[nodiscard]] static QString savedText(const QDateTime &saved, const QDateTime &now);
    [[nodiscard]] static QString subtitle(const NotesStore &store);

    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }
    [[nodiscard]] bool placeholderVisible() const;
    [[nodiscard]] QString countsLine() const;
    [[nodiscard]] QString savedLine() const; // empty while hidden
    [[nodiscard]] ChipButton *deleteButton() const { return m_delete; }
    [[nodiscard]] ProminentChip *newNoteButton() const { return m_newNote; }
    [[nodiscard]] QList<NoteRow *> rows() const;
    [[nodiscard]] bool isConfirmingDelete() const { return m_confirmingDelete; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void layOut();
    [[nodiscard]] QWidget *buildFooter();
    void connectTimersAndStore();
    void syncList();
    void syncEditor();
    void syncFooter();
    void pressDelete();
    void setConfirming(bool confirming);
    void leave();

    NotesStore &m_store;
    Clock &m_clock;
    PanelHeaderBinding *m_header; // owned by the view
    TodayKit::RowList *m_list;
    QWidget *m_editorBox;
    QPlainTextEdit *m_editor;
    TypingBatch *m_typing = nullptr; // the editor's
    QWidget *m_placeholder;
    TextLine *m_counts;
    QWidget *m_saved; // the check mark before the saved text
    TextLine *m_savedText;
    ChipButton *m_delete;
    ProminentChip *m_newNote;
    ClockTimer *m_savedTick;
    ClockTimer *m_confirmReset;
    bool m_confirmingDelete = false;
    bool m_syncingEditor = false;
    bool m_shown = false;
};
