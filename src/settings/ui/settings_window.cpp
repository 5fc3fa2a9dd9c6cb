/*
 * Builds the tabbed settings view and manages the one window that shows it. The view adds its
 * pages first and then ties the tab widget to the stored tab setting: a click writes the setting,
 * and a change of the setting moves the tabs, with a comparison on each side so that the two do
 * not keep calling each other. The owner creates the view on the first show and reuses it
 * afterwards. While the debug log is on, an event filter also records where the tabs sit on the
 * screen.
 */
#include "settings/ui/settings_window.h"

#include "components/icons.h"
#include "components/window_look.h"
#include "core/debug_log.h"
#include "settings/ui/dashboard_page.h"
#include "settings/ui/focus_page.h"
#include "settings/ui/general_page.h"
#include "settings/ui/shortcuts_page.h"
#include "settings/ui/toggles_page.h"
#include "settings/ui/tools_page.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

AppSettings::SettingsTab settingsTabNamed(const QString &name)
{
    // The lookup is by the enumerator's exact spelling: "focus" gives the Focus page, while
    // "Focus" or an empty name leaves ok false and gives General.
    const QMetaEnum e = QMetaEnum::fromType<AppSettings::SettingsTab>();
    bool ok = false;
    const int value = e.keyToValue(name.toUtf8().constData(), &ok);
    return ok ? AppSettings::SettingsTab(value) : AppSettings::SettingsTab::general;
}

SettingsView::SettingsView(const SettingsServices &services, QWidget *parent)
    : QWidget(parent)
    , m_settings(services.settings)
{
    setObjectName(QStringLiteral("settingsView"));
    // The look first: pages take their type and colours as they are built.
    WindowLook::follow(this, services.look);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    column->addWidget(m_tabs);

    using T = AppSettings::SettingsTab;
    addPage(T::general, new GeneralSettingsView(services), QStringLiteral("General"), QStringLiteral("gear"));
    addPage(
        T::tools, new ToolsSettingsView(services.settings), QStringLiteral("Tools"), QStringLiteral("square.grid.2x2"));
    // Without a provider m_pages gets no entry for this tab, and showTab then falls back to
    // General if the setting names it.
    if (services.shortcuts)
        addPage(T::shortcuts, new ShortcutsSettingsView(services.settings, services.shortcuts()),
            QStringLiteral("Shortcuts"), QStringLiteral("keyboard"));
    addPage(T::dashboard, new DashboardSettingsView(services.settings), QStringLiteral("Dashboard"),
        QStringLiteral("rectangle.grid.2x2"));
    if (services.toggles)
        addPage(T::toggles, new TogglesSettingsView(services.settings, services.toggles()), QStringLiteral("Toggles"),
            QStringLiteral("switch.2"));
    addPage(T::focus, new FocusSettingsView(services.settings, services.hooks, services.openWrapped),
        QStringLiteral("Focus"), QStringLiteral("timer"));

    setFixedSize(kWidth, kHeight);
    // Connected only after the pages are in: a QTabWidget reports a current tab as soon as its
    // first page is inserted, and this handler would then overwrite the stored tab before showTab
    // has read it.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
            if (m_tabs->indexOf(it.value()) == index && m_settings.settingsTab() != it.key())
                m_settings.setSettingsTab(it.key());
    });
    connect(&m_settings, &AppSettings::settingsTabChanged, this, [this] { showTab(m_settings.settingsTab()); });
    showTab(m_settings.settingsTab());
    // Where each page's tab shows on the screen, for a test that clicks a page by its name.
    if (DebugLog::isOn())
        m_tabs->tabBar()->installEventFilter(this);
}

bool SettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // A window the window manager moves is not painted again: its move is watched too.
    if ((watched == m_tabs->tabBar() && event->type() == QEvent::Paint)
        || (watched == m_movedWindow && event->type() == QEvent::Move))
        logTabPlaces();
    return QWidget::eventFilter(watched, event);
}

void SettingsView::logTabPlaces()
{
    // The top-level window is looked up here, at paint time, because the view may have been built
    // before it was placed in one. When it changes, the filter moves along, so moves of the former
    // window are no longer followed.
    QTabBar *bar = m_tabs->tabBar();
    if (bar->window() != m_movedWindow) {
        if (m_movedWindow)
            m_movedWindow->removeEventFilter(this);
        m_movedWindow = bar->window();
        m_movedWindow->installEventFilter(this);
    }
    QList<QRect> places;
    for (int i = 0; i < bar->count(); ++i)
        places << QRect(bar->mapToGlobal(bar->tabRect(i).topLeft()), bar->tabRect(i).size());
    // Paints come far more often than the tabs move, so an unchanged list of places writes
    // nothing.
    if (places == m_loggedTabs)
        return;
    m_loggedTabs = places;
    for (int i = 0; i < bar->count(); ++i) {
        QRect unlogged;
        DebugLog::writePlace(QStringLiteral("settings: tab \"%1\"").arg(bar->tabText(i)), places.at(i), unlogged);
    }
}

void SettingsView::addPage(AppSettings::SettingsTab tab, QWidget *page, const QString &label, const QString &symbol)
{
    // The pages stay in the settings' declared order, whatever order they are added in.
    int index = 0;
    // Finds the first tab whose enum value is greater and inserts before it. With values 0, 1 and
    // 3 present, adding 2 stops at index 2; adding 4 runs to the end and appends.
    while (index < m_tabs->count()) {
        const auto other = m_pages.key(m_tabs->widget(index));
        if (int(other) > int(tab))
            break;
        ++index;
    }
    m_tabs->insertTab(index, page, label);
    m_pages.insert(tab, page);
    // The tab's symbol in the window's text colour, light or dark.
    WindowLook::onPaletteChange(page, [this, page, symbol] {
        // The index is looked up on each call, since a page inserted later can shift this one.
        m_tabs->setTabIcon(
            m_tabs->indexOf(page), QIcon(Icons::pixmap(symbol, 16, palette().color(QPalette::WindowText), 2.0)));
    });
}

void SettingsView::showTab(AppSettings::SettingsTab tab)
{
    // A tab without a page shows General instead.
    QWidget *page = m_pages.value(tab, m_pages.value(AppSettings::SettingsTab::general));
    if (page && m_tabs->currentWidget() != page)
        m_tabs->setCurrentWidget(page);
}

GeneralSettingsView *SettingsView::generalPage() const
{
    return qobject_cast<GeneralSettingsView *>(m_pages.value(AppSettings::SettingsTab::general));
}

SettingsWindow::SettingsWindow(SettingsServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

SettingsWindow::~SettingsWindow()
{
    // The view is created without a parent, so nothing else deletes it; before the first show the
    // pointer is null and this does nothing.
    delete m_window;
}

void SettingsWindow::show()
{
    if (!m_window) {
        m_window = new SettingsView(m_services);
        m_window->setWindowTitle(title);
        m_window->setWindowFlags(
            Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        // Centred once, when built; afterwards it stays where the user puts it.
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            // The view's constructor has already fixed the size, so centring works before the
            // window is shown. On an available area of 1920 by 1040 at the origin, the 640 by 560
            // frame lands at (640, 240).
            QRect frame(QPoint(), m_window->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    // A plain show() leaves a minimized window minimized, so it is restored first.
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindow::showAccessHelp(const QString &anchor)
{
    DebugLog::write([&] { return QStringLiteral("settings: access help for ") + anchor; });
    // The tab is set before show(), so a window built by this call opens on General straight away.
    // After show() the view exists and its page can be asked to scroll; the anchor only reaches
    // the log.
    m_services.settings.setSettingsTab(AppSettings::SettingsTab::general);
    show();
    if (GeneralSettingsView *general = m_window->generalPage())
        general->showAccessSection();
}
