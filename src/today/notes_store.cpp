/*
 * Keeps the scratchpad's notes in memory and writes them to one JSON file. Edits change m_notes
 * and either start a short timer or ask for a save at once; both ways lead through saveNow to the
 * save queue, which takes its work from saveJob. When a write has succeeded, adoptSaved records
 * what is on disk and takes over the merged list. Loading runs once, at the end of the
 * constructor, and falls back to the older text file when there are no usable notes. The selection
 * lives only in memory and is repaired whenever the selected note goes away.
 */
#include "today/notes_store.h"
#include "platform/files/whole_file.h"

#include "platform/clock/clock.h"
#include "platform/clock/reference_date.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_jobs.h"
#include "platform/files/store_json.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr qint64 kSaveDelayMs = 600;
// A title of 48 characters stays whole. One of 49 is cut to 47 plus the ellipsis, so the result is
// again 48 at most.
constexpr qsizetype kTitleLimit = 48;
constexpr qsizetype kTitleCut = 47;

// These keys are the file format: decode needs all four in a record, so renaming one makes
// existing files unusable.
const QString kId = QStringLiteral("id");
const QString kBody = QStringLiteral("body");
const QString kCreatedAt = QStringLiteral("createdAt");
const QString kUpdatedAt = QStringLiteral("updatedAt");

// Covers LF, VT, FF and CR, then NEL and the Unicode line and paragraph separators. CR LF counts
// as two breaks, which does no harm in contentLines because the empty line between them is
// dropped.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Lines between breaks, with white space trimmed and empty lines dropped.
QStringList contentLines(const QString &body, int wanted)
{
    QStringList lines;
    qsizetype start = 0;
    // The index runs one past the end so that a last line without a break is closed too. For
    // "a\n\nb" the cuts fall at 1, 2 and 4 and give "a", an empty line that is dropped, and "b".
    // The scan stops once enough lines are found, so a title does not cost a walk through a long
    // note.
    for (qsizetype i = 0; i <= body.size() && lines.size() < wanted; ++i) {
        if (i < body.size() && !isLineBreak(body.at(i)))
            continue;
        const QString line = body.mid(start, i - start).trimmed();
        if (!line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines;
}

// Offsets of grapheme boundaries after the first `count` clusters, or -1 when there are fewer.
qsizetype graphemeOffset(const QString &text, qsizetype count)
{
    // The finder starts at offset 0, so the first boundary it reports is the end of the first
    // cluster. For "abc" a count of 2 gives 2, and a count of 4 gives -1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return finder.position();
    }
    return -1;
}

} // namespace

QString Note::title() const
{
    const QStringList lines = contentLines(body, 1);
    if (lines.isEmpty())
        return QStringLiteral("New note");
    const QString &line = lines.first();
    // No 49th character means that the line fits.
    if (graphemeOffset(line, kTitleLimit + 1) == -1)
        return line;
    // Cutting at a cluster boundary keeps an emoji or a letter with its accents in one piece,
    // where a cut by QChar count could split it.
    return line.left(graphemeOffset(line, kTitleCut)) + QStringLiteral("…");
}

QString Note::preview() const
{
    const QStringList lines = contentLines(body, 2);
    return lines.size() < 2 ? QString() : lines.at(1);
}

bool Note::isBlank() const
{
    // An empty body is blank too, since all_of holds for an empty range.
    return std::all_of(body.cbegin(), body.cend(), [](QChar c) { return c.isSpace(); });
}

namespace NoteText {

int wordCount(const QString &text)
{
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        // A word is counted where it begins, at the first character after a separator or at the
        // start, so runs of separators add nothing: "a  b\nc" gives 3.
        const bool separator = c.isSpace() || isLineBreak(c);
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
    }
    return words;
}

int characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace NoteText

NotesStore::NotesStore(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent)
    : QObject(parent)
    , m_clock(options.clock)
    , m_file(std::move(file))
    , m_legacyPath(std::move(options.legacyPath))
    , m_saves(QStringLiteral("com.halvardon.velmora.notes"), [this] { return saveJob(); },
          {.saves = &quit, .startHeldBack = [this] {
               // A running timer means an edit the queue has not been told about yet; without this
               // step the quit would not wait for it.
               if (m_saveWork->isActive())
                   saveNow();
           }})
{
    m_saveWork = m_clock.createTimer(this);
    m_saveWork->setSingleShot(true);
    m_saveWork->setInterval(kSaveDelayMs);
    connect(m_saveWork, &ClockTimer::timeout, this, &NotesStore::saveNow);

    // Must come after the timer is set up: importing the older file calls saveNow, which stops
    // that timer.
    load();
}

NotesStore::~NotesStore()
{
    flush();
}

const Note *NotesStore::current() const
{
    if (!m_selectedId)
        return nullptr;
    for (const Note &note : m_notes)
        if (note.id == *m_selectedId)
            return &note;
    return nullptr;
}

Note *NotesStore::mutableCurrent()
{
    return const_cast<Note *>(std::as_const(*this).current());
}

QString NotesStore::text() const
{
    const Note *note = current();
    return note ? note->body : QString();
}

void NotesStore::setText(const QString &text)
{
    if (Note *note = mutableCurrent()) {
        // Setting the same text again must not change the edit date or cause a save.
        if (note->body == text)
            return;
        note->body = text;
        note->updatedAt = m_clock.now();
        emit notesChanged();
        scheduleSave();
        return;
    }
    // Typing with nothing selected starts a note; clearing an already empty editor does not.
    if (!text.isEmpty())
        newNote(text);
}

QList<Note> NotesStore::nonEmpty() const
{
    QList<Note> out;
    for (const Note &note : m_notes)
        if (!note.isBlank())
            out.append(note);
    return out;
}

Note NotesStore::newNote(const QString &body)
{
    // Asking for an empty note selects a blank one that already exists, so repeated requests do
    // not pile up blanks. A body of only spaces is not empty here and does make a new note.
    if (body.isEmpty()) {
        for (const Note &note : std::as_const(m_notes)) {
            if (note.isBlank()) {
                setSelected(note.id);
                return note;
            }
        }
    }
    Note note;
    note.id = QUuid::createUuid();
    note.body = body;
    note.createdAt = m_clock.now();
    note.updatedAt = m_clock.now();
    // New notes go to the front, which matches the newest-first order that load sorts into.
    m_notes.prepend(note);
    emit notesChanged();
    setSelected(note.id);
    scheduleSave();
    return note;
}

void NotesStore::select(const QUuid &id)
{
    // An unknown id leaves the selection as it was.
    for (const Note &note : std::as_const(m_notes)) {
        if (note.id == id) {
            setSelected(id);
            return;
        }
    }
}

void NotesStore::remove(const QUuid &id)
{
    const auto it = std::find_if(m_notes.cbegin(), m_notes.cend(), [&](const Note &note) { return note.id == id; });
    if (it == m_notes.cend())
        return;
    // Worked out before the erase, because the caller's id may refer into the note being erased.
    const bool wasSelected = m_selectedId == id;
    m_notes.erase(it);
    // While this signal runs, the selection still names a removed note that was selected, so
    // current() is null and text() is empty until the next step moves it.
    emit notesChanged();
    if (wasSelected)
        setSelected(m_notes.isEmpty() ? std::nullopt : std::optional<QUuid>(m_notes.first().id));
    saveNow();
}

void NotesStore::ensureSelection()
{
    // Asks for the note and not just the id, so an id whose note is gone counts as no selection.
    if (current())
        return;
    if (!m_notes.isEmpty())
        setSelected(m_notes.first().id);
    else
        newNote(QString());
}

void NotesStore::pruneBlanks()
{
    // The selected note stays even when blank, so the selection needs no repair here.
    const qsizetype removed = m_notes.removeIf(
        [&](const Note &note) { return note.isBlank() && !(m_selectedId && note.id == *m_selectedId); });
    if (removed == 0)
        return;
    emit notesChanged();
    saveNow();
}

void NotesStore::saveNow()
{
    // Stopping the timer avoids a second save of the same edit. The request covers the whole list,
    // so typing still held back goes with it.
    m_saveWork->stop();
    m_saves.request();
}

bool NotesStore::flush()
{
    // Edits held back by the timer must become a request first, or finish() would have nothing to
    // wait for.
    if (m_saveWork->isActive())
        saveNow();
    return m_saves.finish();
}

bool NotesStore::hasPendingSave() const
{
    // Unsaved work can sit in two places: behind the timer, or in the queue.
    return m_saveWork->isActive() || !m_saves.isIdle();
}

SaveQueue::Job NotesStore::saveJob()
{
    // Another copy of the app may have saved notes of its own since: they stay.
    const auto idOf = [](const Note &n) { return n.id; };
    SaveQueue::Job job = SaveJobs::records<Note>(m_file, m_clock.now(), m_saved, m_notes,
        {&NotesStore::encode, [](const QByteArray &bytes) { return decode(bytes); }}, idOf,
        [this, idOf, at = m_clock.now()](const Result<> &outcome, const QList<Note> &written, const QList<Note> &from) {
            if (!outcome) {
                // Once for each new reason: a full disk fails every pause in typing alike.
                if (std::exchange(m_lastFailure, outcome.error()) != outcome.error())
                    qWarning("Notes save failed: %s", qPrintable(outcome.error()));
                return;
            }
            // Cleared on success, so the same reason is reported again if it returns later.
            m_lastFailure.clear();
            // The current m_notes go into the merge because they may have changed while the write
            // was running; taking the written list alone would lose those edits.
            adoptSaved(written, StoreMerge::records(from, m_notes, written, idOf), at);
        });
    // The old file goes only once its text is safely in the new one; otherwise the next start
    // imports it again.
    if (job.write && std::exchange(m_retireLegacy, false))
        job.write = [write = std::move(job.write), legacy = m_legacyPath] {
            // Uses only its own copies of the write and the path, not the store's members, because
            // saves run off the interface thread.
            Result<> written = write();
            if (written)
                QFile::rename(legacy, legacy + QStringLiteral(".migrated"));
            return written;
        };
    return job;
}

void NotesStore::adoptSaved(const QList<Note> &written, QList<Note> notes, const QDateTime &at)
{
    m_saved = written;
    // When the merge brings nothing new, views are not told to rebuild.
    if (notes != m_notes) {
        m_notes = std::move(notes);
        emit notesChanged();
        // The merged list may lack the selected note; the selection then moves to the first one,
        // or to none.
        if (m_selectedId
            && std::none_of(m_notes.cbegin(), m_notes.cend(), [&](const Note &n) { return n.id == *m_selectedId; })) {
            m_selectedId = m_notes.isEmpty() ? std::nullopt : std::optional<QUuid>(m_notes.first().id);
            emit selectionChanged();
        }
    }
    m_lastSaved = at;
    emit lastSavedChanged();
    emit saved();
}

void NotesStore::scheduleSave()
{
    // Each edit starts the wait again: edits at 0, 0.3 and 0.5 s lead to one save at 1.1 s.
    m_saveWork->start();
}

void NotesStore::setSelected(std::optional<QUuid> id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    emit selectionChanged();
}

void NotesStore::load()
{
    const StoreFile::Read read = m_file->read(m_clock.now());
    QString error = read ? QString() : read.error();
    if (read && *read) {
        if (auto notes = decode(**read, &error)) {
            // Newest first by creation date, not by last edit; notes with equal dates keep their
            // order in the file.
            std::stable_sort(
                notes->begin(), notes->end(), [](const Note &a, const Note &b) { return a.createdAt > b.createdAt; });
            m_notes = std::move(*notes);
            m_saved = m_notes;
            m_lastSaved = m_file->modificationTime();
        } else {
            // Kept aside first: the import below writes a new file in its place.
            m_file->unusable(m_clock.now(), error);
        }
    }
    if (!error.isEmpty())
        qWarning("notes: %s", qPrintable(m_file->unusableLine(error)));
    // A readable file holding an empty list counts as a notes file, so notes the user has deleted
    // do not come back through the import.
    if (!read || !*read || !error.isEmpty())
        importLegacy();
    // Set directly and without a signal: this runs inside the constructor, before a view can be
    // connected.
    if (!m_notes.isEmpty())
        m_selectedId = m_notes.first().id;
}

void NotesStore::importLegacy()
{
    const WholeFile::Read legacy = WholeFile::read(m_legacyPath, kFile.maxBytes);
    if (!legacy)
        return;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(legacy.bytes);
    // The decoder does its work when its result becomes a QString, so the error check has to
    // follow that line. Text that is not valid UTF-8 is left alone, and the old file stays where
    // it is.
    if (decoder.hasError())
        return;
    // A file with only white space adds no note, but is still marked for retiring below.
    if (!text.trimmed().isEmpty()) {
        const QFileInfo info(m_legacyPath);
        // The file's own modification time becomes both dates, so the imported note shows its real
        // age.
        QDateTime dated = info.fileTime(QFileDevice::FileModificationTime);
        if (!dated.isValid())
            dated = m_clock.now();
        m_notes = {Note {QUuid::createUuid(), text, dated, dated}};
    }
    // Set before the save is requested, because saveJob reads it when it builds the job.
    m_retireLegacy = true;
    saveNow();
}

QByteArray NotesStore::encode(const QList<Note> &notes)
{
    QJsonArray array;
    for (const Note &note : notes) {
        array.append(QJsonObject {
            {kId, StoreJson::uuidText(note.id)},
            {kBody, note.body},
            {kCreatedAt, ReferenceDate::secondsSince(note.createdAt)},
            {kUpdatedAt, ReferenceDate::secondsSince(note.updatedAt)},
        });
    }
    return StoreJson::compact(QJsonDocument(array));
}

std::optional<QList<Note>> NotesStore::decode(const QByteArray &bytes, QString *error)
{
    QList<Note> notes;
    // Returns the reason a record is refused, or an empty string when it was taken. An empty body
    // is accepted, a missing one is not.
    auto record = [&](const QJsonObject &object) {
        const auto id = StoreJson::uuidFrom(object.value(kId));
        const QJsonValue body = object.value(kBody);
        const auto createdAt = StoreJson::dateFrom(object.value(kCreatedAt));
        const auto updatedAt = StoreJson::dateFrom(object.value(kUpdatedAt));
        if (!id || !body.isString() || !createdAt || !updatedAt)
            return QStringLiteral("is incomplete");
        notes.append(Note {*id, body.toString(), *createdAt, *updatedAt});
        return QString();
    };
    // A failed pass gives no list at all, so a caller cannot mistake the notes read so far for the
    // whole file.
    if (!StoreJson::forEachRecord(bytes, QStringLiteral("note"), record, error))
        return std::nullopt;
    return notes;
}

QList<Note> NotesStore::sampleNotes(const QDateTime &now)
{
    // Ages are in seconds before now: 1500 and 360 make a note created 25 minutes ago and edited 6
    // minutes ago.
    auto note = [&](QStringList lines, int createdAgo, int updatedAgo) {
        return Note {
            QUuid::createUuid(), lines.join(QLatin1Char('\n')), now.addSecs(-createdAgo), now.addSecs(-updatedAgo)};
    };
    return {
        note({QStringLiteral("PR review queue"), QStringLiteral("GitHub · PR #482 · notch overlay"),
                 QStringLiteral("Check the hover delay before merging")},
            1500, 360),
        note({QStringLiteral("Jira sprint ZR board"), QStringLiteral("In progress · ZR-214 Calculator polish"),
                 QStringLiteral("Blocked · ZR-220 waiting on design")},
            93600, 10800),
        note({QStringLiteral("Launch checklist"), QStringLiteral("Zindle product live"),
                 QStringLiteral("Flathub release"), QStringLiteral("Press kit")},
            259200, 86400),
    };
}
