#pragma once

#include "settings/ui/settings_form.h"
#include "tools/tool_shortcuts.h"

#include <QHash>
#include <QPointer>

class QPushButton;
class QWindow;
class TextLine;

// The button that records a shortcut for one target: a click starts recording, and the next key
// press stores it (with Ctrl, Alt or Super, or an F key alone), clears it (Backspace, Delete) or
// cancels (Escape). While it records, the app's own global keys are let go so that pressing one
// reaches the recorder, and every key press of the app is its alone.
class ShortcutRecorder final : public QWidget
{
    Q_OBJECT
public:
    ShortcutRecorder(ShortcutTarget target, ToolShortcuts &shortcuts, QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    // Another recorder that is recording stops first.
    void start();
    void stop();
    [[nodiscard]] bool isRecording() const { return m_recording; }
    [[nodiscard]] QString note() const { return m_note; }
    [[nodiscard]] QPushButton *button() const { return m_button; }
    [[nodiscard]] QLabel *noteLabel() const { return m_noteLabel; }
    [[nodiscard]] const ShortcutTarget &target() const { return m_target; }

    static constexpr int kMinimumButtonWidth = 110;
    static inline const QString kRecordingText = QStringLiteral("Type shortcut…");
    static inline const QString kNeedsModifierText = QStringLiteral("Add Ctrl, Alt or Super");

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void keyPressed(const QKeyEvent &event);
    void setNote(const QString &note);
    void refresh();

    ShortcutTarget m_target;
    ToolShortcuts &m_shortcuts;
    QPushButton *m_button = nullptr;
    QLabel *m_noteLabel = nullptr;
    bool m_recording = false;
    QString m_note;
    QPointer<QWindow> m_keyboardGrab; // the window holding the keyboard while recording
};

// One line of the page: the target's symbol and name, "Taken by another app" when its key could
// not be grabbed, and its recorder.
class ShortcutRow final : public QWidget
{
    Q_OBJECT
public:
    ShortcutRow(ShortcutTarget target, const QString &title, const QString &symbol, ToolShortcuts &shortcuts,
        QWidget *parent = nullptr);

    [[nodiscard]] ShortcutRecorder *recorder() const { return m_recorder; }
    [[nodiscard]] TextLine *title() const { return m_title; }
    [[nodiscard]] QLabel *warning() const { return m_warning; }

    static inline const QString kTakenText = QStringLiteral("Taken by another app");

private:
    void refresh();

    ToolShortcuts &m_shortcuts;
    TextLine *m_title = nullptr;
    QLabel *m_warning = nullptr;
    ShortcutRecorder *m_recorder = nullptr;
};

// The notch's shortcut, one per enabled tool in rail order, and those of switched-off tools that
// still hold a key, so that every grabbed key can be cleared here.
class ShortcutsSettingsView final : public FormPage
{
    Q_OBJECT
public:
    ShortcutsSettingsView(AppSettings &settings, ToolShortcuts &shortcuts, QWidget *parent = nullptr);

    // The row of a target, or null when the page shows none for it.
    [[nodiscard]] ShortcutRow *row(const ShortcutTarget &target) const;
    // The targets with a row under "Tools" and under "Disabled tools", top to bottom.
    [[nodiscard]] QList<ShortcutTarget> toolTargets() const;
    [[nodiscard]] QList<ShortcutTarget> disabledTargets() const;
    [[nodiscard]] FormSection *disabledSection() const { return m_disabled; }
    // Why no global key can work in this session; hidden when they can.
    [[nodiscard]] QLabel *unavailableNote() const { return m_unavailable; }

private:
    void syncRows();
    // Makes the rows under section follow targets: kept rows stay (a recording one keeps
    // recording), others come and go.
    void syncSection(FormSection *section, QWidget *box, QList<ShortcutRow *> &rows, const QList<Tab> &tools);

    AppSettings &m_settings;
    ToolShortcuts &m_shortcuts;
    QLabel *m_unavailable = nullptr;
    ShortcutRow *m_notchRow = nullptr;
    FormSection *m_tools = nullptr;
    QWidget *m_toolBox = nullptr;
    QList<ShortcutRow *> m_toolRows;
    FormSection *m_disabled = nullptr;
    QWidget *m_disabledBox = nullptr;
    QList<ShortcutRow *> m_disabledRows;
};
