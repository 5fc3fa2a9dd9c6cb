#pragma once

#include "settings/ui/settings_form.h"
#include "settings/ui/settings_services.h"

#include <QRect>

class ClockTimer;
class QCheckBox;
class QPushButton;
class QSlider;

// Look of the panel, behaviour of the notch, start at login, updates, support and version, and
// how calendar and camera access work on this desktop.
class GeneralSettingsView final : public FormPage
{
    Q_OBJECT
public:
    explicit GeneralSettingsView(const SettingsServices &services, QWidget *parent = nullptr);

    // The last section, where the permission prompts' help leads.
    [[nodiscard]] FormSection *accessSection() const { return m_access; }
    void showAccessSection();
    // Re-reads what is not observed (the calendar folder).
    void refresh();

    static inline const QString accessTitle = QStringLiteral("Calendar and camera access");
    // How often "Last checked …" is worded again while the page shows.
    static constexpr qint64 kAgeingMs = 30'000;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshUpdateRow();
    // The page's sections and rows, top to bottom.
    void addAppearanceSection();
    void addNotchSection();
    void addLoginRows(FormSection &general);
    void addUpdateRows(FormSection &general);
    void addSupportRow(FormSection &general);
    void addVersionRows(FormSection &general);
    void addAccessSection();

    SettingsServices m_s;
    QWidget *m_appearancePicker = nullptr;
    QLabel *m_hoverLabel = nullptr;
    QSlider *m_hover = nullptr;
    QLabel *m_loginError = nullptr;
    QWidget *m_updateRow = nullptr;
    QLabel *m_updateText = nullptr;
    QLabel *m_lastCheck = nullptr;
    QWidget *m_supportMail = nullptr;
    QWidget *m_movedWindow = nullptr;
    QRect m_loggedSupportPlace;
    // Keeps "Last checked …" current while the page is on screen.
    ClockTimer *m_ageing = nullptr;
    QLabel *m_calendarSource = nullptr;
    QPushButton *m_useServer = nullptr;
    FormSection *m_access = nullptr;
};
