#pragma once

#include "core/quick_toggle.h"
#include "settings/ui/settings_form.h"

#include <QHash>

class QCheckBox;
class QPushButton;
class QuickToggles;

// Chooses the quick toggles the dashboard offers, at most ten, in the order they were switched
// on. Every toggle is listed; one that cannot work on this desktop is dimmed, switched off and
// says why in place of its blurb ("needs wpctl or pactl"), and neither counts nor can be chosen.
// The stored choice keeps such toggles as they are, so they come back when they work.
class TogglesSettingsView final : public FormPage
{
    Q_OBJECT
public:
    TogglesSettingsView(AppSettings &settings, QuickToggles &toggles, QWidget *parent = nullptr);

    static constexpr int kLimit = 10;

    // Appends the toggle unless the listed choice is full; drops every occurrence of it.
    void choose(QuickToggle toggle);
    void drop(QuickToggle toggle);
    void reset();

    // How many listed toggles are chosen: what the count line says and the limit weighs.
    [[nodiscard]] int chosenCount() const;
    [[nodiscard]] QWidget *row(QuickToggle toggle) const { return m_rows.value(toggle); }
    [[nodiscard]] QCheckBox *toggle(QuickToggle toggle) const { return m_switches.value(toggle); }
    // The line under a toggle's title: its blurb, or why it is not offered here.
    [[nodiscard]] QLabel *blurb(QuickToggle toggle) const;
    [[nodiscard]] QLabel *reason(QuickToggle toggle) const;
    [[nodiscard]] QLabel *countLine() const { return m_count; }
    [[nodiscard]] QPushButton *resetButton() const { return m_reset; }

private:
    void refresh();

    AppSettings &m_settings;
    QuickToggles &m_toggles;
    QLabel *m_count = nullptr;
    QPushButton *m_reset = nullptr;
    QHash<QuickToggle, QWidget *> m_rows;
    QHash<QuickToggle, QCheckBox *> m_switches;
};
