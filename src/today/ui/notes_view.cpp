/*
 * Shows the notes as a list beside an editor, with a footer for counts, save time and deletion.
 * Typing goes from the editor to the NotesStore, and the store's signals come back to the three
 * sync methods, which redraw list, editor and footer from the store's state. m_syncingEditor
 * breaks the circle while the view itself fills the editor. Showing the view picks a note and
 * starts the footer's timer; leaving it stops the timer, drops blank notes and saves.
 */
#include "today/ui/notes_view.h"

#include "components/buttons.h"
#include "components/layout_marks.h"
#include "components/shaped_line.h"
#include "components/static_labels.h"
#include "components/typing_batch.h"
#include "core/debug_log.h"
#include "core/locale_dates.h"
#include "platform/clock/clock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace TodayStyle;
using namespace TodayKit;

namespace {

// The footer's "Saved" text ages without any signal from the store, so it is redrawn on this beat
// and lags by half a minute at most.
constexpr qint64 kSavedTickMs = 30 * 1000;
// How long a first press on Delete stays armed before the button falls back to its plain label.
constexpr qint64 kConfirmMs = 3 * 1000;

// The editor's placeholder, drawn over it without taking clicks. The caret blinks over it, so
// its text is shaped once rather than on every blink.
class Placeholder final : public QWidget
{
public:
    explicit Placeholder(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(color(NotchPalette::tertiaryLabel));
        m_text.set(QStringLiteral("Jot something. It saves as you type."), body(), this);
        // 12 from the top is the editor's inset of 8 plus its document margin of 4, level with
        // typed text; 15 from the left is one more than the same sum of 10 and 4.
        m_text.draw(p, QRect(15, 12, width() - 30, 24), Qt::AlignLeft | Qt::AlignTop);
    }

private:
    ShapedLine m_text;
};

// The rounded field the editor lies on.
class EditorBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color(NotchPalette::field));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        DebugLog::writePlace(QStringLiteral("notes: editor"), QRect(mapToGlobal(QPoint()), size()), m_loggedPlace);
    }
    // The box has no layout and places its children by hand. A box of 400 by 200 gives the editor
    // 380 by 184 at (10, 8). Only direct children are touched, which leaves the editor's own
    // viewport and scroll bars to it.
    void resizeEvent(QResizeEvent *) override
    {
        // The editor sits 10 points in from the sides and 8 from the top and bottom; the
        // placeholder covers the whole box and draws at its own insets.
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->setGeometry(qobject_cast<QPlainTextEdit *>(child) ? rect().adjusted(10, 8, -10, -8) : rect());
    }

private:
    QRect m_loggedPlace;
};

} // namespace

// --- NoteRow ---------------------------------------------------------------------------------

NoteRow::NoteRow(const Note &note, bool selected, const QDateTime &now, QWidget *parent)
    : RowBackground(KitStyle::cardRow(), parent)
    , m_title(new TextLine(QString(), rowTitle(), color(NotchPalette::label)))
    , m_when(new TextLine(QString(), caption(), color(NotchPalette::secondaryLabel)))
    , m_preview(new TextLine(QString(), caption(), color(NotchPalette::tertiaryLabel)))
    , m_trash(new SymbolButton(QStringLiteral("trash"), 11, color(NotchPalette::secondaryLabel)))
{
    setSeparator(false);
    m_trash->setToolTip(QStringLiteral("Delete note"));
    // Hidden until the pointer enters the row: hoverChanged is wired straight to setVisible below.
    m_trash->setVisible(false);
    m_trash->setAction([this] { emit deleteRequested(); });
    m_when->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The note's own words: its first line and a preview of the rest, each cut to its line.
    LayoutMarks::allowElision(m_title);
    LayoutMarks::allowElision(m_preview);

    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    second->addWidget(m_when);
    second->addWidget(m_preview, 1);
    // Without a preview (a new, blank note) the fixed-width time alone would cap the column's
    // width, and the title would shrink to it, centred: the spacer keeps the row full width.
    second->addStretch(0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addLayout(second);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(10);
    layout->addLayout(texts, 1);
    layout->addWidget(m_trash);
    connect(this, &RowBackground::hoverChanged, m_trash, &QWidget::setVisible);
    connect(this, &RowBackground::clicked, this, &NoteRow::selectRequested);
    // The lines were made without text; the call that later refreshes a kept row also fills a new
    // one.
    update(note, selected, now);
}

void NoteRow::update(const Note &note, bool selected, const QDateTime &now)
{
    m_note = note;
    setHighlighted(selected);
    m_title->setText(note.title());
    // The dimmer colour goes by the body being empty, not by the title, so a note of spaces alone
    // keeps the normal colour.
    m_title->setColor(note.body.isEmpty() ? color(NotchPalette::secondaryLabel) : color(NotchPalette::label));
    m_when->setText(when(note.updatedAt, now));
    const QString preview = note.preview();
    m_preview->setText(preview);
    m_preview->setVisible(!preview.isEmpty());
}

// Compares local calendar days, not hours passed: a note changed at 23:50 and looked at 20 minutes
// later says "Yesterday". Both times must be made local first, or the day would turn at another
// zone's midnight. A day after today is shown as a date.
QString NoteRow::when(const QDateTime &updated, const QDateTime &now)
{
    const QDate day = updated.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return LocaleDates::shortTime(updated);
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return LocaleDates::dayMonth(day);
}

// --- NotesView -------------------------------------------------------------------------------

NotesView::NotesView(NotesStore &store, NotchState &state, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_clock(clock)
    , m_header(new PanelHeaderBinding(this, state, std::nullopt))
    , m_list(new RowList(2))
    , m_editorBox(new EditorBox)
    , m_editor(new QPlainTextEdit(m_editorBox))
    , m_placeholder(new Placeholder(m_editorBox))
    , m_counts(new TextLine(QString(), caption(), color(NotchPalette::secondaryLabel)))
    , m_saved(new SymbolView(QStringLiteral("checkmark.circle"), 13, color(NotchPalette::tertiaryLabel)))
    , m_savedText(new TextLine(QString(), caption(), color(NotchPalette::tertiaryLabel)))
    , m_delete(new ChipButton(ButtonLabel {QStringLiteral("Delete"), QString()}, false, [this] { pressDelete(); }))
    , m_newNote(new ProminentChip(
          ButtonLabel {QStringLiteral("New note"), QStringLiteral("square.and.pencil")},
          [this] {
              m_store.newNote(QString());
              m_editor->setFocus(Qt::OtherFocusReason);
          },
          this))
    , m_savedTick(clock.createTimer(this))
    , m_confirmReset(clock.createTimer(this))
{
    m_editor->setFrameShape(QFrame::NoFrame);
    m_typing = new TypingBatch(m_editor);
    m_editor->setFont(body());
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The style rule below selects by this name, so it stays off the scroll bars and other widgets
    // inside the editor.
    m_editor->setObjectName(QStringLiteral("noteEditor"));
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit#noteEditor { background: transparent; border: none; }"));
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->document()->setDocumentMargin(4);
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Text, color(NotchPalette::label));
    pal.setColor(QPalette::Highlight, color(NotchPalette::accent, 0.45));
    // The base is transparent, like the viewport and the style sheet, so that the rounded field
    // painted by the box shows through.
    pal.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(pal);
    // The placeholder must lie above the editor to be seen; mouse events pass through it to the
    // text.
    m_placeholder->raise();

    layOut();
    // The button has this view as its parent but no place in its layout, so it is hidden here and
    // handed to the header binding.
    m_newNote->hide();
    m_header->setActions(m_newNote);
    connectTimersAndStore();

    // The first fill can follow the connections, because syncEditor() holds back its own
    // textChanged and so writes nothing to the store.
    syncList();
    syncEditor();
    syncFooter();
}

// The list on the left, a hairline, and the editor above its footer.
void NotesView::layOut()
{
    auto *listBox = new QWidget;
    // 236 for the rows and 14 for the right margin set below, which keeps them off the hairline;
    // change the two 14s together.
    listBox->setFixedWidth(236 + 14);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(0, 2, 14, 0);
    listLayout->addWidget(m_list);

    auto *editorColumn = new QVBoxLayout;
    editorColumn->setContentsMargins(16, 0, 0, 0);
    editorColumn->setSpacing(8);
    editorColumn->addWidget(m_editorBox, 1);
    editorColumn->addWidget(buildFooter());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(listBox);
    layout->addWidget(new HairlineV);
    layout->addLayout(editorColumn, 1);
}

QWidget *NotesView::buildFooter()
{
    // The footer's texts keep their full width; the flexible space gives way instead.
    m_counts->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_savedText->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    auto *savedLayout = new QHBoxLayout;
    savedLayout->setSpacing(4);
    savedLayout->addWidget(m_saved);
    savedLayout->addWidget(m_savedText);

    auto *footerBox = new QWidget;
    footerBox->setFixedHeight(30);
    auto *footer = new QHBoxLayout(footerBox);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(14);
    footer->addWidget(m_counts);
    footer->addLayout(savedLayout);
    footer->addStretch(1);
    footer->addWidget(m_delete);

    return footerBox;
}

void NotesView::connectTimersAndStore()
{
    m_savedTick->setSingleShot(false);
    m_savedTick->setInterval(kSavedTickMs);
    connect(m_savedTick, &ClockTimer::timeout, this, &NotesView::syncFooter);
    m_confirmReset->setSingleShot(true);
    m_confirmReset->setInterval(kConfirmMs);
    connect(m_confirmReset, &ClockTimer::timeout, this, [this] { setConfirming(false); });

    // Fires for typing and for syncEditor()'s own setPlainText() alike; the flag lets only the
    // former through to the store.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncingEditor)
            m_store.setText(m_editor->toPlainText());
    });
    // The view's own typing can come back through this signal. The texts are then equal and the
    // editor is left alone; reloading it would throw the caret to the end and lose the undo
    // history at each key.
    connect(&m_store, &NotesStore::notesChanged, this, [this] {
        // Edits made elsewhere (the dashboard's notes tile) reach the open editor too.
        if (!m_syncingEditor && m_editor->toPlainText() != m_store.text())
            syncEditor();
        syncList();
        syncFooter();
    });
    // Unlike a change of notes, a new selection reloads the editor even when both texts are equal,
    // since the undo history belongs to the note before.
    connect(&m_store, &NotesStore::selectionChanged, this, [this] {
        // A press meant for one note must not delete the next one.
        setConfirming(false);
        syncList();
        syncEditor();
        syncFooter();
    });
    connect(&m_store, &NotesStore::lastSavedChanged, this, &NotesView::syncFooter);
}

NotesView::~NotesView()
{
    // The last keys typed reach the store before the view goes.
    m_typing->finish();
    // A view destroyed while on screen gets no hideEvent() of this class, as the base destructor
    // runs too late for the override. finish() has to come first: leave() drops blank notes, and a
    // note whose first words were still pending would look blank.
    if (m_shown)
        leave();
}

QString NotesView::countsText(const QString &text)
{
    const int words = NoteText::wordCount(text);
    // Only a count of 1 takes the singular, so none reads "0 words".
    return QStringLiteral("%1 %2 · %3 characters")
        .arg(words)
        .arg(words == 1 ? QStringLiteral("word") : QStringLiteral("words"))
        .arg(NoteText::characterCount(text));
}

QString NotesView::savedText(const QDateTime &saved, const QDateTime &now)
{
    // 59 seconds is still "just now", 60 is not. A save time slightly ahead of `now` gives a
    // negative number and lands here too.
    if (saved.secsTo(now) < 60)
        return QStringLiteral("Saved just now");
    return QStringLiteral("Saved ") + LocaleDates::relative(saved, now, LocaleDates::RelativeStyle::namedWide);
}

QString NotesView::subtitle(const NotesStore &store)
{
    // Blank notes are left out of the number though they have a row, so the list can show one row
    // more than the subtitle counts.
    const qsizetype n = store.nonEmpty().size();
    return QStringLiteral("%1 %2 · saves as you type")
        .arg(n)
        .arg(n == 1 ? QStringLiteral("note") : QStringLiteral("notes"));
}

bool NotesView::placeholderVisible() const
{
    // isHidden() asks about this widget's own flag, so the answer holds even while the whole panel
    // is off screen, where isVisible() would be false.
    return !m_placeholder->isHidden();
}

QString NotesView::countsLine() const
{
    return m_counts->text();
}

QString NotesView::savedLine() const
{
    // syncFooter() hides the text without clearing it, so the old words must not be returned once
    // the mark is hidden.
    return m_saved->isHidden() ? QString() : m_savedText->text();
}

QList<NoteRow *> NotesView::rows() const
{
    QList<NoteRow *> out;
    for (QWidget *w : m_list->rows())
        if (auto *row = qobject_cast<NoteRow *>(w))
            out.append(row);
    return out;
}

// Compares the ids of the present rows with the notes, position by position. With the same ids in
// the same order the rows are updated in place; a note added, removed or moved rebuilds them all.
void NotesView::syncList()
{
    const QList<Note> &notes = m_store.notes();
    const QDateTime now = m_clock.now();
    const auto selected = m_store.selectedId();
    QList<NoteRow *> existing = rows();
    // The sizes are compared first, which keeps at(i) in range for both lists in the loop.
    bool sameOrder = existing.size() == notes.size();
    for (qsizetype i = 0; sameOrder && i < notes.size(); ++i)
        sameOrder = existing.at(i)->note().id == notes.at(i).id;
    if (sameOrder) {
        // Typing changes a row's texts only: keep the rows (and the hover under the pointer).
        for (qsizetype i = 0; i < notes.size(); ++i)
            existing.at(i)->update(notes.at(i), selected == notes.at(i).id, now);
    } else {
        QList<QWidget *> fresh;
        for (const Note &note : notes) {
            auto *row = new NoteRow(note, selected == note.id, now);
            // Copied for the two lambdas: `note` refers into the store's list, which may have
            // changed by the time a row is clicked.
            const QUuid id = note.id;
            connect(row, &NoteRow::selectRequested, this, [this, id] {
                m_store.select(id);
                m_editor->setFocus(Qt::OtherFocusReason);
            });
            // The row's bin deletes at once; the second press is asked for by the footer's button
            // alone.
            connect(row, &NoteRow::deleteRequested, this, [this, id] { m_store.remove(id); });
            fresh.append(row);
        }
        m_list->setRows(fresh);
    }
    m_header->setSubtitle(subtitle(m_store));
}

void NotesView::syncEditor()
{
    // A fresh editor for every selection: new text, no undo history from the last note.
    m_syncingEditor = true;
    m_editor->setPlainText(m_store.text());
    // setPlainText() leaves the caret at the start; at the end, the user can go on writing.
    m_editor->moveCursor(QTextCursor::End);
    // Lowered only after the text is in place, since textChanged arrives during setPlainText().
    m_syncingEditor = false;
}

void NotesView::syncFooter()
{
    const QString text = m_store.text();
    // Taken from the store's text, like the counts. A single space is enough to hide the
    // placeholder.
    m_placeholder->setVisible(text.isEmpty());
    m_counts->setText(countsText(text));
    const auto saved = m_store.lastSaved();
    // Before a first save there is no time to show, so the mark and its text go together.
    m_saved->setVisible(saved.has_value());
    m_savedText->setVisible(saved.has_value());
    if (saved)
        m_savedText->setText(savedText(*saved, m_clock.now()));
    m_delete->setVisible(m_store.selectedId().has_value());
    m_delete->setLabel(
        {m_confirmingDelete ? QStringLiteral("Delete this note?") : QStringLiteral("Delete"), QString()});
    m_delete->setSelected(m_confirmingDelete);
}

void NotesView::setConfirming(bool confirming)
{
    // Stopped ahead of the early return, so no path that disarms the button leaves the timer
    // running.
    if (!confirming)
        m_confirmReset->stop();
    if (m_confirmingDelete == confirming)
        return;
    m_confirmingDelete = confirming;
    syncFooter();
}

// The first press arms the button and starts the three seconds, the second deletes. Presses at 0
// and 2 seconds delete the note; with the second at 4 seconds the button has been disarmed and is
// merely armed again.
void NotesView::pressDelete()
{
    if (!m_confirmingDelete) {
        setConfirming(true);
        m_confirmReset->start();
        return;
    }
    // The note is fixed before the button is disarmed. Without a selection the press only disarms.
    const auto id = m_store.selectedId();
    setConfirming(false);
    if (id)
        m_store.remove(*id);
}

void NotesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shown = true;
    // Comes before the syncs, so that they draw the note it settles on. They run in any case, as
    // the times shown have aged while the timer was stopped.
    m_store.ensureSelection();
    syncList();
    syncEditor();
    syncFooter();
    m_savedTick->start();
    m_editor->setFocus(Qt::OtherFocusReason);
}

void NotesView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Pairs each leave() with an earlier show: a hide without one does nothing.
    if (m_shown)
        leave();
}

void NotesView::leave()
{
    // Cleared first, so that the destructor does not leave a second time.
    m_shown = false;
    m_savedTick->stop();
    // Blank notes go before the save, so they are not part of what is saved.
    m_store.pruneBlanks();
    m_store.saveNow();
}
