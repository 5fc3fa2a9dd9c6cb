/*
 * Builds the general settings page as a stack of sections, whose rows are bound by key to the
 * AppSettings store or act through the callbacks and objects in SettingsServices. Stored settings
 * flow both ways: SettingBinding shows a value at once and again on each change, and the controls
 * write back into the store. The update texts are worded in refreshUpdateRow, which runs on the
 * notice's signals, on a repeating timer while the page shows, and from refresh. The calendar
 * folder has no signal, so refresh has to be called after it may have changed. Sections are added
 * in a fixed order, since later steps use widgets that earlier ones create.
 */
#include "settings/ui/general_page.h"

#include "components/plain_text.h"
#include "components/window_look.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/locale_dates.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop_opener.h"
#include "settings/app_info.h"
#include "settings/mailto_link.h"
#include "settings/update_notice.h"
#include "settings/updater.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace {

// The result is dereferenced at once, so the store must keep limits under this key. The slider's
// range and both conversions between steps and seconds read them from here, which keeps the three
// in agreement.
const AppSettings::Limits &hoverLimits()
{
    return *AppSettings::limits(QStringLiteral("hoverDelay"));
}

// Two decimals throughout, so 0.4 reads "Hover delay: 0.40s" and the text keeps its length while
// the slider moves. The label's minimum width is measured with this same text.
QString hoverText(double seconds)
{
    return QStringLiteral("Hover delay: %1s").arg(seconds, 0, 'f', 2);
}

// Raises the first letter alone and leaves the rest as it is: "dark" becomes "Dark". Empty text
// comes back unchanged.
QString capitalised(const QString &raw)
{
    return raw.isEmpty() ? raw : raw.left(1).toUpper() + raw.mid(1);
}

} // namespace

// The services are copied into m_s, and the lambdas below reach them through this page. The
// closing refresh needs widgets from several sections, so it stays after the last of them.
GeneralSettingsView::GeneralSettingsView(const SettingsServices &services, QWidget *parent)
    : FormPage(parent)
    , m_s(services)
{
    setObjectName(QStringLiteral("generalPage"));
    // Appearance, Notch and General, version included, fit the window without scrolling.
    setDense(true);
    addAppearanceSection();
    addNotchSection();
    FormSection *general = addSection(QStringLiteral("General"));
    addLoginRows(*general);
    // Must come before addVersionRows, which ends by calling refreshUpdateRow: that call uses the
    // update row and its text, both created here.
    addUpdateRows(*general);
    addSupportRow(*general);
    addVersionRows(*general);
    addAccessSection();
    refresh();
}

// The theme picker is hidden while the glass panel is off, as its choice belongs to that look.
// Both rows follow the store, so a change made elsewhere shows here too.
void GeneralSettingsView::addAppearanceSection()
{
    AppSettings &settings = m_s.settings;
    FormSection *appearance = addSection(QStringLiteral("Appearance"));
    appearance->addRow(
        SettingBinding::toggle(settings, QStringLiteral("glassPanel"), QStringLiteral("Glass panel (experimental)")));
    m_appearancePicker = new QWidget;
    m_appearancePicker->setObjectName(QStringLiteral("glassTheme"));
    {
        auto *row = new QHBoxLayout(m_appearancePicker);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("Glass theme"), m_appearancePicker));
        row->addStretch(1);
        auto *group = new QButtonGroup(m_appearancePicker);
        group->setExclusive(true);
        for (auto a :
            {AppSettings::Appearance::system, AppSettings::Appearance::dark, AppSettings::Appearance::light}) {
            auto *b = new QPushButton(capitalised(AppSettings::appearanceRawValue(a)), m_appearancePicker);
            b->setCheckable(true);
            b->setObjectName(AppSettings::appearanceRawValue(a));
            // The enum's number serves as the button's id. The store's value finds its button
            // through it, and a click is turned back into the enum by the reverse cast.
            group->addButton(b, int(a));
            row->addWidget(b);
        }
        row->setSpacing(0);
        // Checking a button from code does not emit idClicked, so showing the stored value writes
        // nothing back and needs no signal blocker. The group is the context: the connection ends
        // when the group is destroyed with the picker.
        SettingBinding::watch(group, settings, QStringLiteral("appearance"), [group](const QVariant &v) {
            // The lookup gives null for a value that has no button here; the selection then stays
            // as it was.
            if (auto *b = group->button(int(v.value<AppSettings::Appearance>())))
                b->setChecked(true);
        });
        connect(group, &QButtonGroup::idClicked, group, [&settings](int id) {
            settings.setValue(QStringLiteral("appearance"), QVariant::fromValue(AppSettings::Appearance(id)));
        });
    }
    appearance->addRow(m_appearancePicker);
    // Bound after addRow has given the picker a parent. The watcher runs at once, and making a
    // widget visible while it has no parent would open it as a window of its own.
    SettingBinding::watch(m_appearancePicker, settings, QStringLiteral("glassPanel"),
        [this](const QVariant &on) { m_appearancePicker->setVisible(on.toBool()); });
    appearance->addCaption(QStringLiteral("The panel is a solid dark dashboard so it reads on any wallpaper. Glass "
                                          "shows what's behind the notch instead."));
}

// The hover delay is the one row here built by hand: a label and a slider that both follow the
// stored number of seconds. The others are plain toggles.
void GeneralSettingsView::addNotchSection()
{
    AppSettings &settings = m_s.settings;
    FormSection *notch = addSection(QStringLiteral("Notch"));
    notch->addRow(SettingBinding::toggle(
        settings, QStringLiteral("showDock"), QStringLiteral("Show the tool dock under the open panel")));
    m_hoverLabel = new QLabel;
    m_hoverLabel->setObjectName(QStringLiteral("hoverDelayLabel"));
    m_hover = new QSlider(Qt::Horizontal);
    m_hover->setObjectName(QStringLiteral("hoverDelay"));
    const AppSettings::Limits &hover = hoverLimits();
    // The slider counts whole steps from the minimum, not seconds. With limits of 0.1 to 1.0 and a
    // step of 0.05, for example, it would run from 0 to 18. The quotient is rounded because
    // floating-point division can land just under the whole number, and a plain cast would then
    // lose the last step.
    m_hover->setRange(0, int(std::lround((hover.maximum - hover.minimum) / hover.step)));
    m_hover->setSingleStep(1);
    m_hover->setPageStep(1);
    {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        m_hoverLabel->setParent(row);
        // Room for a sample text of the usual length, plus a few pixels, so that the slider beside
        // it does not shift as the digits change. Measured after the label has its parent, from
        // which it may take its font.
        m_hoverLabel->setMinimumWidth(m_hoverLabel->fontMetrics().horizontalAdvance(hoverText(0.88)) + 4);
        h->addWidget(m_hoverLabel);
        m_hover->setParent(row);
        h->addWidget(m_hover, 1);
        notch->addRow(row);
    }
    // From the store to the screen: the label shows the exact seconds, the slider the nearest
    // step. With a minimum of 0.1 and a step of 0.05, a stored 0.42 reads "0.42s" while the slider
    // stands at step 6.
    SettingBinding::watch(m_hover, settings, QStringLiteral("hoverDelay"), [this](const QVariant &v) {
        const double seconds = v.toDouble();
        m_hoverLabel->setText(hoverText(seconds));
        // Without the block, placing the slider would emit valueChanged, and the handler below
        // would write the rounded position back over the stored value.
        const QSignalBlocker block(m_hover);
        m_hover->setValue(int(std::lround((seconds - hoverLimits().minimum) / hoverLimits().step)));
    });
    // From the slider to the store: step 6 with a minimum of 0.1 and a step of 0.05 gives 0.4.
    // Rounding to hundredths drops floating-point residue before the value is stored. The label is
    // not touched here; it follows through the watcher when the store reports the change.
    connect(m_hover, &QSlider::valueChanged, this, [&settings](int step) {
        const AppSettings::Limits &l = hoverLimits();
        settings.setValue(QStringLiteral("hoverDelay"), std::round((l.minimum + step * l.step) * 100.0) / 100.0);
    });
    notch->addRow(SettingBinding::toggle(
        settings, QStringLiteral("simulateNotch"), QStringLiteral("Show a simulated notch on screens without one")));
    notch->addRow(SettingBinding::toggle(
        settings, QStringLiteral("hideInFullScreen"), QStringLiteral("Hide in full-screen apps")));
    notch->addRow(SettingBinding::toggle(
        settings, QStringLiteral("quietDuringCalls"), QStringLiteral("Stay out of the way during video calls")));
    notch->addCaption(QStringLiteral("While another app is using your camera, hovering won't open the notch and timers "
                                     "won't pop it open over your call. Click the notch to open it."));
}

// The error line sits right under its switch and takes no room until there is a text to show.
void GeneralSettingsView::addLoginRows(FormSection &general)
{
    AppSettings &settings = m_s.settings;
    general.addRow(
        SettingBinding::toggle(settings, QStringLiteral("launchAtLogin"), QStringLiteral("Launch at login")));
    m_loginError = FormKit::errorCaption();
    m_loginError->setObjectName(QStringLiteral("launchAtLoginError"));
    general.addRow(m_loginError);
    // An empty error hides the line again, so a later success clears the message of an earlier
    // failure.
    connect(&settings, &AppSettings::loginItemApplied, this,
        [this](const QString &error) { FormKit::setErrorText(m_loginError, error); });
}

// The checkbox is read once and has no handler, since it cannot be switched. The update row's text
// is left empty here; refreshUpdateRow fills it and decides whether the row shows.
void GeneralSettingsView::addUpdateRows(FormSection &general)
{
    // No update framework runs its own schedule here: the switch reads off and stays off.
    auto *automatic = new QCheckBox(QStringLiteral("Automatically check for updates"));
    automatic->setObjectName(QStringLiteral("automaticUpdates"));
    automatic->setChecked(Updater::automaticallyChecksForUpdates());
    automatic->setEnabled(false);
    general.addRow(automatic);

    m_updateText = new QLabel;
    m_updateText->setObjectName(QStringLiteral("updateText"));
    // The text will hold a version string that comes from the update notice, so it is not to be
    // read as markup.
    PlainText::makePlain(m_updateText);
    auto *updateContent = new QWidget;
    {
        auto *h = new QHBoxLayout(updateContent);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        m_updateText->setParent(updateContent);
        h->addWidget(m_updateText);
        auto *download = new QPushButton(QStringLiteral("Download"), updateContent);
        connect(download, &QPushButton::clicked, this, [this] { m_s.opener.openUrl(AppInfo::downloadUrl()); });
        h->addWidget(download);
        auto *news = new QPushButton(QStringLiteral("What's new"), updateContent);
        connect(news, &QPushButton::clicked, this, [this] { m_s.opener.openUrl(AppInfo::changelogUrl()); });
        h->addWidget(news);
    }
    // What is kept is the whole row, name and buttons included, so that hiding it leaves no lone
    // "Update" label behind.
    m_updateRow = general.addLabeledRow(QStringLiteral("Update"), updateContent);
    m_updateRow->setObjectName(QStringLiteral("updateRow"));
}

void GeneralSettingsView::addSupportRow(FormSection &general)
{
    auto *support = new QPushButton(MailtoLink::supportAddress);
    support->setObjectName(QStringLiteral("supportMail"));
    support->setFlat(true);
    support->setCursor(Qt::PointingHandCursor);
    // The button draws its text with ButtonText, so the palette's link colour is copied into that
    // role. It is taken anew on a palette change, which lets the address follow the window between
    // light and dark.
    WindowLook::onPaletteChange(support, [support] {
        QPalette linkPalette = support->palette();
        linkPalette.setColor(QPalette::ButtonText, linkPalette.color(QPalette::Link));
        support->setPalette(linkPalette);
    });
    connect(support, &QPushButton::clicked, this, [this] {
        // The callback is optional, and calling an empty std::function throws.
        if (m_s.emailSupport)
            m_s.emailSupport();
    });
    general.addLabeledRow(QStringLiteral("Support"), support);
    // Where the address shows on the screen, for a test that clicks it by what it is.
    m_supportMail = support;
    // The filter serves the debug log alone. With the log off, the button's paints do not come
    // through eventFilter and no window is watched.
    if (DebugLog::isOn())
        support->installEventFilter(this);
}

// Reports where the support button lies on the screen, when it is painted and when its window
// moves. It consumes nothing itself: the base class has the last word on every event, because
// QScrollArea uses this same function to follow the size of its content widget.
bool GeneralSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    // A window the window manager moves is not painted again: its move is watched too.
    if (watched == m_supportMail && event->type() == QEvent::Paint && m_supportMail->window() != m_movedWindow) {
        if (m_movedWindow)
            m_movedWindow->removeEventFilter(this);
        // The window is looked up at paint time, because while the page is being built the button
        // may not yet sit in its final window. A later paint in a different window moves the watch
        // there.
        m_movedWindow = m_supportMail->window();
        m_movedWindow->installEventFilter(this);
    }
    if ((watched == m_supportMail && event->type() == QEvent::Paint)
        || (watched == m_movedWindow && event->type() == QEvent::Move))
        DebugLog::writePlace(QStringLiteral("settings: support mail"),
            QRect(m_supportMail->mapToGlobal(QPoint()), m_supportMail->size()), m_loggedSupportPlace);
    return FormPage::eventFilter(watched, event);
}

// Besides the version itself, this sets up all that keeps the update texts current: the timer and
// the notice's two signals, each leading to refreshUpdateRow.
void GeneralSettingsView::addVersionRows(FormSection &general)
{
    auto *versionContent = new QWidget;
    {
        auto *h = new QHBoxLayout(versionContent);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto *version = new QLabel(Updater::versionString(), versionContent);
        version->setObjectName(QStringLiteral("versionText"));
        h->addWidget(version);
        auto *checkNow = new QPushButton(QStringLiteral("Check now"), versionContent);
        checkNow->setObjectName(QStringLiteral("checkNow"));
        // Read once, while the page is built; the click handler tests the flag again together with
        // the callback.
        checkNow->setEnabled(m_s.canCheckForUpdates);
        connect(checkNow, &QPushButton::clicked, this, [this] {
            if (m_s.canCheckForUpdates && m_s.checkForUpdates)
                m_s.checkForUpdates();
        });
        h->addWidget(checkNow);
    }
    general.addLabeledRow(QStringLiteral("Version"), versionContent);
    m_lastCheck = FormKit::caption(QString());
    m_lastCheck->setObjectName(QStringLiteral("lastCheck"));
    general.addRow(m_lastCheck);
    Clock &clock = m_s.clock;
    // Created here but not started: showEvent starts it and hideEvent stops it, so a hidden page
    // does no work. It comes from the same clock that refreshUpdateRow asks for the present time.
    m_ageing = clock.createTimer(this);
    m_ageing->setSingleShot(false);
    connect(m_ageing, &ClockTimer::timeout, this, &GeneralSettingsView::refreshUpdateRow);
    // The notice is optional. Without it refreshUpdateRow hides both the update row and the line
    // about the last check.
    if (m_s.updates) {
        connect(m_s.updates, &UpdateNotice::availableChanged, this, &GeneralSettingsView::refreshUpdateRow);
        connect(m_s.updates, &UpdateNotice::lastCheckChanged, this, &GeneralSettingsView::refreshUpdateRow);
    }
    refreshUpdateRow();
}

// The source label is left empty and filled by refresh, which the constructor calls once this
// section exists.
void GeneralSettingsView::addAccessSection()
{
    // How access works here: no system prompt exists for either.
    m_access = addSection(accessTitle);
    m_access->setObjectName(QStringLiteral("accessSection"));
    m_access->addCaption(QStringLiteral(
        "Today, Reminders and the Dashboard read your calendars from the desktop's calendar server. If you keep "
        "your calendars as files instead (one folder per calendar, as sync tools keep them), choose their folder "
        "here."));
    m_calendarSource = new QLabel;
    m_calendarSource->setObjectName(QStringLiteral("calendarSource"));
    // The label will quote a folder's path, whose characters must not be taken for markup.
    PlainText::makePlain(m_calendarSource);
    m_calendarSource->setWordWrap(true);
    m_access->addRow(m_calendarSource);
    auto *buttons = new QWidget;
    {
        auto *h = new QHBoxLayout(buttons);
        h->setContentsMargins(0, 0, 0, 0);
        auto *choose = new QPushButton(QStringLiteral("Choose Calendar Folder…"), buttons);
        choose->setObjectName(QStringLiteral("chooseCalendarFolder"));
        connect(choose, &QPushButton::clicked, this, [this] {
            if (m_s.chooseCalendarFolder)
                m_s.chooseCalendarFolder();
            // Nothing signals a new folder, so the label and the button beside it are read again
            // as soon as the callback returns.
            refresh();
        });
        h->addWidget(choose);
        m_useServer = new QPushButton(QStringLiteral("Use the Calendar Server"), buttons);
        m_useServer->setObjectName(QStringLiteral("useCalendarServer"));
        connect(m_useServer, &QPushButton::clicked, this, [this] {
            if (m_s.useCalendarServer)
                m_s.useCalendarServer();
            refresh();
        });
        h->addWidget(m_useServer);
        h->addStretch(1);
    }
    m_access->addRow(buttons);
    m_access->addCaption(QStringLiteral(
        "The Mirror uses your camera when your user is in the \"video\" group or is signed in at this computer's own "
        "screen (a local seat). There is no prompt to answer: if the camera stays dark, ask your administrator to add "
        "you to the \"video\" group, then sign in again."));
}

// Two independent parts: whether a newer version is known, and how the last check went. Each hides
// its line when it has nothing to say, and the text is set only when it will be shown. Needs
// m_updateRow, m_updateText and m_lastCheck to exist.
void GeneralSettingsView::refreshUpdateRow()
{
    const bool has = m_s.updates && m_s.updates->available().has_value();
    if (has)
        m_updateText->setText(m_s.updates->available()->version + QStringLiteral(" is out"));
    m_updateRow->setVisible(has);
    const bool checked = m_s.updates && m_s.updates->lastCheck().has_value();
    if (checked) {
        const QDateTime now = m_s.clock.now();
        const QString when
            = LocaleDates::relative(*m_s.updates->lastCheck(), now, LocaleDates::RelativeStyle::namedWide);
        const QString &failure = m_s.updates->lastFailure();
        // Both values go in with one arg call, which replaces the markers in a single pass. With
        // two chained calls, a "%2" inside the first text would be taken for a marker.
        m_lastCheck->setText(failure.isEmpty() ? QStringLiteral("Last checked ") + when
                                               : QStringLiteral("Last check failed %1: %2").arg(when, failure));
    }
    m_lastCheck->setVisible(checked);
}

// The wording may have aged while the timer stood still, so it is renewed at once instead of after
// the first interval.
void GeneralSettingsView::showEvent(QShowEvent *event)
{
    FormPage::showEvent(event);
    refreshUpdateRow();
    m_ageing->start(kAgeingMs);
}

void GeneralSettingsView::hideEvent(QHideEvent *event)
{
    m_ageing->stop();
    FormPage::hideEvent(event);
}

// A missing callback and an empty folder mean the same: the calendar server is in use. The button
// that returns to the server is then disabled, as there is nothing to undo.
void GeneralSettingsView::refresh()
{
    const QString folder = m_s.calendarFolder ? m_s.calendarFolder() : QString();
    m_calendarSource->setText(folder.isEmpty() ? QStringLiteral("Calendars come from the calendar server.")
                                               : QStringLiteral("Calendars come from the folder %1.").arg(folder));
    m_useServer->setEnabled(!folder.isEmpty());
    refreshUpdateRow();
}

// Refreshes before scrolling, since a new folder text can wrap to another number of lines and
// change the height of the content.
void GeneralSettingsView::showAccessSection()
{
    refresh();
    scrollToSection(m_access);
}
