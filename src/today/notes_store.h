#pragma once

#include "platform/files/quit_saves.h"
#include "platform/files/save_queue.h"
#include "platform/files/store_file.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;

// One scratchpad note.
struct Note
{
    QUuid id;
    QString body;
    QDateTime createdAt;
    QDateTime updatedAt;

    // The first non-empty line, trimmed; "New note" when there is none; cut to 47 characters and
    // "…" from 49 characters on.
    [[nodiscard]] QString title() const;
    // The second non-empty line, trimmed; empty when there is none.
    [[nodiscard]] QString preview() const;
    // Nothing but white space and line breaks.
    [[nodiscard]] bool isBlank() const;

    friend bool operator==(const Note &, const Note &) = default;
};

namespace NoteText {
// Words between runs of white space and line breaks.
[[nodiscard]] int wordCount(const QString &text);
// User-perceived characters (a CR LF pair is one).
[[nodiscard]] int characterCount(const QString &text);
} // namespace NoteText

// The notes kept in "notes.json". Typing is saved 0.6 s after the last edit; deleting, pruning,
// leaving the page and quitting save at once. Saves are written off the interface thread. Without a notes file of its
// own the store imports "notes.md" once.
class NotesStore final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        Clock &clock;
        // The older single text imported once when there is no notes file yet.
        QString legacyPath = {};
    };
    // file: where the notes are kept (on disk, only read, or in memory: a run that keeps
    // nothing); quit: the quit that waits for the store's saves, and starts the one typing holds
    // back.
    NotesStore(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent = nullptr);
    // Writes what is not saved yet first, the typing not yet saved included.
    ~NotesStore() override;

    // A longer file (notes, or the older single text) is not read: a few thousand pages fit. An
    // unreadable one is never written over.
    static constexpr StoreFile::Options kFile {.maxBytes = 8 * 1024 * 1024,
        .asideWhen = StoreFile::AsideWhen::atLoad,
        .unreadable = StoreFile::Unreadable::left};

    [[nodiscard]] const QList<Note> &notes() const { return m_notes; }
    [[nodiscard]] std::optional<QUuid> selectedId() const { return m_selectedId; }
    [[nodiscard]] std::optional<QDateTime> lastSaved() const { return m_lastSaved; }

    // The selected note, or null when nothing (or a deleted note) is selected.
    [[nodiscard]] const Note *current() const;
    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    [[nodiscard]] int wordCount() const { return NoteText::wordCount(text()); }
    [[nodiscard]] QList<Note> nonEmpty() const;

    Note newNote(const QString &body);
    void select(const QUuid &id);
    void remove(const QUuid &id); // "delete"
    void ensureSelection();
    void pruneBlanks();
    void saveNow();
    // Writes what is not saved yet before it returns, within a deadline (tests); false when a
    // save was still running then.
    bool flush();
    [[nodiscard]] bool hasPendingSave() const;

    [[nodiscard]] static QByteArray encode(const QList<Note> &notes);
    [[nodiscard]] static std::optional<QList<Note>> decode(const QByteArray &bytes, QString *error = nullptr);
    [[nodiscard]] static QList<Note> sampleNotes(const QDateTime &now);

signals:
    void notesChanged();
    void selectionChanged();
    void lastSavedChanged();
    // After each successful write of the file.
    void saved();

private:
    void load();
    void importLegacy();
    void scheduleSave();
    [[nodiscard]] SaveQueue::Job saveJob();
    // at: when the save was taken.
    void adoptSaved(const QList<Note> &written, QList<Note> notes, const QDateTime &at);
    void setSelected(std::optional<QUuid> id);
    Note *mutableCurrent();

    Clock &m_clock;
    std::shared_ptr<StoreFile> m_file;
    QString m_legacyPath;
    QList<Note> m_notes;
    QList<Note> m_saved; // as last read or written: what this copy changed is measured from it
    std::optional<QUuid> m_selectedId;
    std::optional<QDateTime> m_lastSaved;
    ClockTimer *m_saveWork = nullptr;
    bool m_retireLegacy = false; // the imported older file goes once the import is saved
    QString m_lastFailure; // the last save's failure, told once
    SaveQueue m_saves;
};
