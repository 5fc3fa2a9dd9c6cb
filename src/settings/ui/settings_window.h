#pragma once

#include "core/app_settings.h"
#include "settings/ui/settings_services.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class GeneralSettingsView;
class QTabWidget;

// The window's content: one tab per page, the selection bound both ways to
// AppSettings::settingsTab.
class SettingsView final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsView(const SettingsServices &services, QWidget *parent = nullptr);

    [[nodiscard]] QTabWidget *tabs() const { return m_tabs; }
    [[nodiscard]] QWidget *page(AppSettings::SettingsTab tab) const { return m_pages.value(tab); }
    [[nodiscard]] GeneralSettingsView *generalPage() const;

    static constexpr int kWidth = 640;
    static constexpr int kHeight = 560;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addPage(AppSettings::SettingsTab tab, QWidget *page, const QString &label, const QString &symbol);
    void showTab(AppSettings::SettingsTab tab);
    void logTabPlaces();

    AppSettings &m_settings;
    QTabWidget *m_tabs = nullptr;
    QHash<AppSettings::SettingsTab, QWidget *> m_pages;
    QList<QRect> m_loggedTabs;
    QPointer<QWidget> m_movedWindow; // whose moves are watched while the debug log is on
};

// Owns the settings window: built on the first show(), centred then, and kept (closing only
// hides it) for the rest of the run, where the user left it. The page shown is whatever
// AppSettings::settingsTab names; callers set it before show().
class SettingsWindow final : public QObject
{
    Q_OBJECT
public:
    explicit SettingsWindow(SettingsServices services, QObject *parent = nullptr);
    ~SettingsWindow() override;

    void show();
    // The permission prompts' help: the General page, scrolled to how access works here.
    void showAccessHelp(const QString &anchor);
    // Null until the first show().
    [[nodiscard]] SettingsView *window() const { return m_window; }

    static inline const QString title = QStringLiteral("Velmora Settings");

private:
    SettingsServices m_services;
    QPointer<SettingsView> m_window;
};

// PERCHKIT_OPEN_SETTINGS: the page named by its raw value, letter case included; General for
// anything else.
[[nodiscard]] AppSettings::SettingsTab settingsTabNamed(const QString &name);
