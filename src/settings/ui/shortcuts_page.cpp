/*
 * Records global shortcuts and lists them per tool. A click on a row's button starts its recorder,
 * which suspends the app's shortcuts, filters the whole application's events and, where it can,
 * takes the keyboard; a key press then clears, cancels, is refused with a note or is stored.
 * Whatever ends the recording goes through stop(), which undoes all of this. A stored change comes
 * back as a signal from the shared shortcuts object, which repaints the recorders and makes the
 * page sort its rows into enabled tools and switched-off tools that still hold a shortcut.
 */
#include "settings/ui/shortcuts_page.h"

#include "components/notch_theme.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "components/window_look.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "platform/hotkeys/key_event.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The one recorder that records at a time.
QPointer<ShortcutRecorder> g_recording;

// Keys that only change others: pressed on their own while the user builds a combination.
bool isModifierKey(const QKeyEvent &event, quint32 keysym)
{
    // Qt's key codes are tried first; the keysym ranges below catch modifier keys that arrive
    // under some other Qt code. A press that counts as a modifier is ignored, so holding Ctrl
    // before the letter does not end the recording or raise a note.
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        break;
    }
    // Shift_L … Hyper_R, and the ISO lock and level keys.
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe13);
}

QString ownerName(const QString &key)
{
    // A key that names no tab is taken to be the notch's own shortcut.
    const auto tab = Tabs::fromRawValue(key);
    return tab ? Tabs::title(*tab) : QStringLiteral("the notch");
}

} // namespace

// --- Recorder --------------------------------------------------------------------------------

ShortcutRecorder::ShortcutRecorder(ShortcutTarget target, ToolShortcuts &shortcuts, QWidget *parent)
    : QWidget(parent)
    , m_target(std::move(target))
    , m_shortcuts(shortcuts)
{
    setObjectName(QStringLiteral("recorder"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("recordButton"));
    m_button->setMinimumWidth(kMinimumButtonWidth);
    m_button->setAutoDefault(false);
    column->addWidget(m_button, 0, Qt::AlignRight);
    m_noteLabel = FormKit::caption(QString(), this);
    m_noteLabel->setObjectName(QStringLiteral("recorderNote"));
    // The note is one line under the button, so the wrapping that captions come with is turned
    // off.
    m_noteLabel->setWordWrap(false);
    m_noteLabel->setAlignment(Qt::AlignRight);
    m_noteLabel->setFont(FormKit::scaled(m_noteLabel->font(), 0.92));
    m_noteLabel->hide();
    column->addWidget(m_noteLabel, 0, Qt::AlignRight);

    // Mouse events pass through the recording filter, so a second click on the button reaches this
    // and cancels.
    connect(m_button, &QPushButton::clicked, this, [this] { m_recording ? stop() : start(); });
    // The app's keys are let go only while the user is here to press one: leaving the app ends it.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            stop();
    });
    // Every recorder listens, so a combination changed from elsewhere shows here too.
    connect(&m_shortcuts, &ToolShortcuts::combosChanged, this, &ShortcutRecorder::refresh);
    refresh();
}

ShortcutRecorder::~ShortcutRecorder()
{
    // A recorder destroyed in the middle of a recording would otherwise leave the app's shortcuts
    // suspended. The button and note are child widgets and still exist here, so the refresh in
    // stop() can use them.
    stop();
}

void ShortcutRecorder::start()
{
    if (m_recording)
        return;
    // The other recorder stops before this one suspends the shortcuts: its stop() calls resume(),
    // which in the reverse order would undo the suspension made here.
    if (g_recording && g_recording != this)
        g_recording->stop();
    setNote(QString());
    m_recording = true;
    g_recording = this;
    m_shortcuts.suspend();
    // Installed on the application, the filter sees key presses whichever widget has the focus.
    qApp->installEventFilter(this);
    // A combination another client has grabbed goes to that client, not to the focused window:
    // while the keyboard is ours, every key comes here, and after recording the row says whether
    // the key could be had.
    if (QWindow *w = window()->windowHandle(); w && w->isExposed()) {
        // The window is remembered only when the grab succeeded, so stop() releases just what was
        // taken. On failure the recording goes on with the keys that the app still receives.
        if (grabAllKeys(*w))
            m_keyboardGrab = w;
        else
            DebugLog::write(QStringLiteral("settings: could not take the keyboard while recording"));
    }
    DebugLog::write([this] { return QStringLiteral("settings: recording a shortcut for ") + m_target.key(); });
    refresh();
}

void ShortcutRecorder::stop()
{
    // Clicks, hiding, leaving the app and destruction all call this, often when nothing is being
    // recorded; the check keeps suspend() and resume() paired.
    if (!m_recording)
        return;
    // Cleared first, so that a nested stop() or a refresh() set off by the calls below already
    // sees the recording as over.
    m_recording = false;
    if (m_keyboardGrab)
        releaseAllKeys(*m_keyboardGrab);
    m_keyboardGrab = nullptr;
    qApp->removeEventFilter(this);
    if (g_recording == this)
        g_recording = nullptr;
    m_shortcuts.resume();
    refresh();
}

bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_recording)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken as the widget's own key, so no menu or window shortcut fires: the press follows.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Returning true ends the delivery, so the press does not go on to the focused widget,
        // where it could type text, press a button or pass this filter a second time.
        keyPressed(*static_cast<QKeyEvent *>(event));
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void ShortcutRecorder::keyPressed(const QKeyEvent &event)
{
    const KeyPress press = keyPressFromEvent(event);
    if (isModifierKey(event, press.keysym))
        return;
    // Compared by keysym alone and ahead of the combination, so these keys clear the shortcut even
    // with modifiers held, and neither can be recorded.
    if (press.keysym == Keysym::backspace || press.keysym == Keysym::deleteKey) {
        setNote(QString());
        // Clearing the shortcut of a switched-off tool can make the page hide this very row, which
        // runs stop() through hideEvent; the call below then returns at once.
        m_shortcuts.set(std::nullopt, m_target);
        stop();
        return;
    }
    // Leaves the stored combination as it was.
    if (press.keysym == Keysym::escape) {
        stop();
        return;
    }
    const auto combo = KeyCombo::fromKeyPress(press);
    // A refused press only sets a note and keeps recording, so the user can try again without
    // another click. The same holds for a combination that already has an owner.
    if (!combo) {
        DebugLog::write(QStringLiteral("settings: a shortcut needs a modifier key"));
        setNote(kNeedsModifierText);
        return;
    }
    if (const auto owner = m_shortcuts.owner(*combo, m_target)) {
        setNote(QStringLiteral("Already used by ") + ownerName(*owner));
        return;
    }
    setNote(QString());
    m_shortcuts.set(*combo, m_target);
    stop();
}

void ShortcutRecorder::hideEvent(QHideEvent *event)
{
    // Another page, a closed window or a row that went away: keys belong to the app again.
    stop();
    QWidget::hideEvent(event);
}

void ShortcutRecorder::setNote(const QString &note)
{
    m_note = note;
    m_noteLabel->setText(note);
    m_noteLabel->setVisible(!note.isEmpty());
}

void ShortcutRecorder::refresh()
{
    const auto combo = m_shortcuts.combo(m_target);
    // Recording wins over a stored combination, and "Record" shows only when there is neither. The
    // width below follows the text: 100 pixels of text ask for at least 124, unless the fixed
    // minimum is larger.
    const QString text = m_recording ? kRecordingText : combo ? combo->display : QStringLiteral("Record");
    m_button->setText(text);
    // A long combination keeps the button's inner margins.
    m_button->setMinimumWidth(std::max(kMinimumButtonWidth, m_button->fontMetrics().horizontalAdvance(text) + 24));
    // Starts from the row's own palette each time, so the accent colours vanish once recording
    // ends.
    QPalette p = palette();
    if (m_recording) {
        const QColor accent = NotchTheme::accent();
        p.setColor(QPalette::Button, accent);
        // Legible on a light accent as on a dark one.
        const double luminance = 0.2126 * accent.redF() + 0.7152 * accent.greenF() + 0.0722 * accent.blueF();
        // Pure yellow gives 0.2126 + 0.7152 = 0.9278 and gets black text; pure blue gives 0.0722
        // and gets white.
        p.setColor(QPalette::ButtonText, luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white));
    }
    m_button->setPalette(p);
}

// --- Row -------------------------------------------------------------------------------------

ShortcutRow::ShortcutRow(
    ShortcutTarget target, const QString &title, const QString &symbol, ToolShortcuts &shortcuts, QWidget *parent)
    : QWidget(parent)
    , m_shortcuts(shortcuts)
{
    setObjectName(target.key());
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    const QColor text = palette().color(QPalette::WindowText);
    auto *icon = new SymbolView(symbol, 16, text, this);
    auto *titleLine = new TextLine(title, font(), text, this);
    // Painted in the window's text colour, light or dark.
    WindowLook::onPaletteChange(this, [this, icon, titleLine] {
        icon->setColor(palette().color(QPalette::WindowText));
        titleLine->setColor(palette().color(QPalette::WindowText));
    });
    icon->setFixedWidth(18);
    h->addWidget(icon, 0, Qt::AlignVCenter);
    m_title = titleLine;
    m_title->setObjectName(QStringLiteral("title"));
    // Ignored lets the title shrink below its text's width, down to 40 pixels, so a long name
    // gives way to the warning and the recorder. Its stretch of 1 takes up the space left over.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setMinimumWidth(40);
    h->addWidget(m_title, 1, Qt::AlignVCenter);
    m_warning = FormKit::errorCaption(this);
    m_warning->setObjectName(QStringLiteral("taken"));
    m_warning->setWordWrap(false);
    h->addWidget(m_warning, 0, Qt::AlignVCenter);
    // target is moved from here on, so its key is read for the object name above, and later code
    // asks the recorder for it.
    m_recorder = new ShortcutRecorder(std::move(target), shortcuts, this);
    h->addWidget(m_recorder, 0, Qt::AlignVCenter);
    connect(&m_shortcuts, &ToolShortcuts::failedChanged, this, &ShortcutRow::refresh);
    // Comes after the recorder is made, because refresh() reads the target from it.
    refresh();
}

void ShortcutRow::refresh()
{
    // Where nothing can be grabbed the page says why once, instead of every row blaming another app.
    const bool taken
        = m_shortcuts.unavailableReason().isEmpty() && m_shortcuts.failed().contains(m_recorder->target().key());
    FormKit::setErrorText(m_warning, taken ? kTakenText : QString());
}

// --- Page ------------------------------------------------------------------------------------

ShortcutsSettingsView::ShortcutsSettingsView(AppSettings &settings, ToolShortcuts &shortcuts, QWidget *parent)
    : FormPage(parent)
    , m_settings(settings)
    , m_shortcuts(shortcuts)
{
    setObjectName(QStringLiteral("shortcutsPage"));
    FormSection *top = addSection();
    m_unavailable = FormKit::errorCaption();
    m_unavailable->setObjectName(QStringLiteral("shortcutsUnavailable"));
    top->addRow(m_unavailable);
    // Set once the label is in the page: a label made visible without a parent would open as a
    // window of its own.
    FormKit::setErrorText(m_unavailable, shortcuts.unavailableReason());
    m_notchRow = new ShortcutRow(ShortcutTarget::notch(), QStringLiteral("Open the notch"),
        QStringLiteral("rectangle.topthird.inset.filled"), shortcuts);
    top->addRow(m_notchRow);
    top->addCaption(QStringLiteral("Press a shortcut to open Velmora on that tool from anywhere, and press it again "
                                   "to close. Click a box to record, press Delete to clear."));

    // Gives a section one row that holds a column of its own. Tool rows can then be inserted by
    // index, starting at 0, without counting the section's captions.
    const auto boxIn = [](FormSection *section) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        section->addRow(box);
        return box;
    };
    m_tools = addSection(QStringLiteral("Tools"));
    m_toolBox = boxIn(m_tools);
    m_disabled = addSection(QStringLiteral("Disabled tools"));
    m_disabled->setObjectName(QStringLiteral("disabledTools"));
    m_disabledBox = boxIn(m_disabled);
    m_disabled->addCaption(QStringLiteral("These tools are switched off but still hold a shortcut. Press Delete while "
                                          "recording to let it go."));

    // watch also calls back at once, which fills the lists for the first time, so both boxes must
    // exist by now.
    SettingBinding::watch(this, settings, QStringLiteral("enabledTabs"), [this](const QVariant &) { syncRows(); });
    connect(&shortcuts, &ToolShortcuts::combosChanged, this, &ShortcutsSettingsView::syncRows);
}

void ShortcutsSettingsView::syncRows()
{
    // A tool that is switched off moves to the second list if it holds a combination and is shown
    // in neither if it does not. Clearing that combination therefore removes its row.
    const QList<Tab> enabled = m_settings.orderedEnabledTabs();
    QList<Tab> disabled;
    for (Tab tab : Tabs::all())
        if (!enabled.contains(tab) && m_shortcuts.combo(ShortcutTarget {tab}))
            disabled << tab;
    // Each section keeps its own rows, so a tool that changes sides gets a new row there and loses
    // the old one.
    syncSection(m_tools, m_toolBox, m_toolRows, enabled);
    syncSection(m_disabled, m_disabledBox, m_disabledRows, disabled);
}

void ShortcutsSettingsView::syncSection(
    FormSection *section, QWidget *box, QList<ShortcutRow *> &rows, const QList<Tab> &tools)
{
    // Relies on the box having been made by boxIn, which gives it a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(box->layout());
    QList<ShortcutRow *> kept;
    // Rows are matched by target and reused, so a recording in a row that stays is not lost to the
    // rebuild. With rows A, B, C and tools C, A, D, kept becomes C, A and a new D, and B is
    // dropped.
    for (Tab tab : tools) {
        const ShortcutTarget target {tab};
        ShortcutRow *row = nullptr;
        for (ShortcutRow *r : std::as_const(rows))
            if (r->recorder()->target() == target)
                row = r;
        if (!row)
            row = new ShortcutRow(target, Tabs::title(tab), Tabs::icon(tab), m_shortcuts, box);
        kept << row;
    }
    for (ShortcutRow *r : std::as_const(rows)) {
        // Kept rows leave the layout too, so the loop below can put them back at indexes 0, 1, 2
        // in the new order.
        column->removeWidget(r);
        if (!kept.contains(r)) {
            // The row may be the one whose key press brought this change: it goes once that returns.
            r->hide();
            r->deleteLater();
        }
    }
    for (int i = 0; i < kept.size(); ++i) {
        column->insertWidget(i, kept.at(i));
        kept.at(i)->show();
    }
    // Replaced now, while dropped rows still await deletion, so that row() and the target lists do
    // not return one of them.
    rows = kept;
    // An empty section disappears together with its header and caption.
    section->setVisible(!kept.isEmpty());
}

ShortcutRow *ShortcutsSettingsView::row(const ShortcutTarget &target) const
{
    // The notch's row is outside both lists, as it stays whichever tools are enabled.
    if (target == ShortcutTarget::notch())
        return m_notchRow;
    for (const auto *list : {&m_toolRows, &m_disabledRows})
        for (ShortcutRow *r : *list)
            if (r->recorder()->target() == target)
                return r;
    // Reached, for instance, for a switched-off tool without a shortcut, so callers must expect
    // null.
    return nullptr;
}

QList<ShortcutTarget> ShortcutsSettingsView::toolTargets() const
{
    // Follows the order of the rows on the page, which is that of the enabled tabs.
    QList<ShortcutTarget> out;
    for (ShortcutRow *r : m_toolRows)
        out << r->recorder()->target();
    return out;
}

QList<ShortcutTarget> ShortcutsSettingsView::disabledTargets() const
{
    // These come in the order of Tabs::all(), since syncRows collects them that way.
    QList<ShortcutTarget> out;
    for (ShortcutRow *r : m_disabledRows)
        out << r->recorder()->target();
    return out;
}
