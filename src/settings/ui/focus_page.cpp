#include "settings/ui/focus_page.h"

#include "core/app_settings.h"
#include "settings/ui/claude_alerts_toggle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

struct StepperRow
{
    const char *key;
    const char *label; // followed by the value and " min"
};

const StepperRow kModes[] = {
    {"focusMinutes", "Work: "},
    {"breakMinutes", "Short break: "},
    {"longBreakMinutes", "Long break: "},
    {"quickTimerMinutes", "Quick timer: "},
    {"customTimerMinutes", "Custom: "},
};

// A stepper over the setting's own limits, so the page never offers what the store would not keep.
Stepper *limitedStepper(AppSettings &settings, const QString &key, std::function<QString(qint64)> label)
{
    const AppSettings::Limits *l = AppSettings::limits(key);
    Q_ASSERT(l);
    return SettingBinding::stepper(
        settings, key, qint64(l->minimum), qint64(l->maximum), qint64(l->step), std::move(label));
}

} // namespace

QString FocusSettingsView::budgetText(qint64 tokens)
{
    return QStringLiteral("5-hour window budget: ")
        + (tokens == 0 ? QStringLiteral("auto") : QString::number(tokens / 1000) + QStringLiteral("k tokens"));
}

QString FocusSettingsView::clockText(qint64 minutes)
{
    return QString::asprintf("%02d:%02d", int(minutes / 60), int(minutes % 60));
}

FocusSettingsView::FocusSettingsView(
    AppSettings &settings, AgentHooks &hooks, std::function<void()> openWrapped, QWidget *parent)
    : FormPage(parent)
{
    setObjectName(QStringLiteral("focusPage"));

    FormSection *modes = addSection(QStringLiteral("Pomodoro modes"));
    for (const StepperRow &row : kModes) {
        const QString prefix = QString::fromUtf8(row.label);
        modes->addRow(limitedStepper(settings, QString::fromUtf8(row.key),
            [prefix](qint64 v) { return prefix + QString::number(v) + QStringLiteral(" min"); }));
    }
    modes->addRow(SettingBinding::toggle(
        settings, QStringLiteral("playSounds"), QStringLiteral("Play a sound when a session ends")));
    modes->addRow(SettingBinding::toggle(
        settings, QStringLiteral("sessionNotifications"), QStringLiteral("Notify when a session ends")));
    modes->addCaption(QStringLiteral("The banner carries Start break and Keep working, so you can answer without "
                                     "opening the notch."));

    FormSection *ai = addSection(QStringLiteral("AI Usage"));
    ai->addRow(new ClaudeAlertsToggle(hooks));
    ai->addRow(SettingBinding::toggle(settings, QStringLiteral("aiLiveActivity"),
        QStringLiteral("Show a live activity in the notch while an agent runs")));
    ai->addRow(limitedStepper(settings, QStringLiteral("aiBlockTokenBudget"), &FocusSettingsView::budgetText));

    FormSection *wrapped = addSection(QStringLiteral("Wrapped"));
    wrapped->addRow(SettingBinding::toggle(settings, QStringLiteral("wrappedReminders"),
        QStringLiteral("Tell me when my weekly and monthly Wrapped is ready")));
    auto *open = new QPushButton(QStringLiteral("Open Wrapped"));
    open->setObjectName(QStringLiteral("openWrapped"));
    connect(open, &QPushButton::clicked, this, [openWrapped] {
        if (openWrapped)
            openWrapped();
    });
    auto *openRow = new QWidget;
    auto *h = new QHBoxLayout(openRow);
    h->setContentsMargins(0, 0, 0, 0);
    open->setParent(openRow);
    h->addWidget(open);
    h->addStretch(1);
    wrapped->addRow(openRow);
    wrapped->addCaption(QStringLiteral("A recap of your focus time, Pomodoros, cursor distance, meetings and AI usage, "
                                       "every Monday and on the 1st."));

    FormSection *meetings = addSection(QStringLiteral("Meetings"));
    meetings->addRow(
        SettingBinding::toggle(settings, QStringLiteral("meetingHeadsUp"), QStringLiteral("Heads-up before meetings")));
    m_headsUpMinutes = new QComboBox;
    m_headsUpMinutes->setObjectName(QStringLiteral("meetingHeadsUpMinutes"));
    for (double minutes : AppSettings::limits(QStringLiteral("meetingHeadsUpMinutes"))->choices)
        m_headsUpMinutes->addItem(QStringLiteral("%1 min before").arg(int(minutes)), int(minutes));
    meetings->addLabeledRow(QStringLiteral("Show it"), m_headsUpMinutes);
    SettingBinding::watch(
        m_headsUpMinutes, settings, QStringLiteral("meetingHeadsUpMinutes"), [this](const QVariant &v) {
            const QSignalBlocker block(m_headsUpMinutes);
            m_headsUpMinutes->setCurrentIndex(m_headsUpMinutes->findData(v.toInt()));
        });
    SettingBinding::watch(m_headsUpMinutes, settings, QStringLiteral("meetingHeadsUp"),
        [this](const QVariant &on) { m_headsUpMinutes->setEnabled(on.toBool()); });
    connect(m_headsUpMinutes, &QComboBox::activated, this, [this, &settings](int index) {
        settings.setValue(QStringLiteral("meetingHeadsUpMinutes"), m_headsUpMinutes->itemData(index).toInt());
    });
    meetings->addCaption(QStringLiteral(
        "The notch opens on Today with the Join button, then tucks away after a few seconds. It stays closed while "
        "you're on a call or in a full-screen app, and skips meetings you've declined."));

    FormSection *shelf = addSection(QStringLiteral("Shelf"));
    shelf->addRow(SettingBinding::toggle(
        settings, QStringLiteral("addDownloadsToShelf"), QStringLiteral("Add new downloads to the Shelf")));
    shelf->addRow(SettingBinding::toggle(
        settings, QStringLiteral("addScreenshotsToShelf"), QStringLiteral("Add new screenshots to the Shelf")));

    FormSection *workday = addSection(QStringLiteral("Workday (Day Progress)"));
    workday->addRow(limitedStepper(
        settings, QStringLiteral("workdayStart"), [](qint64 v) { return QStringLiteral("Starts: ") + clockText(v); }));
    workday->addRow(limitedStepper(
        settings, QStringLiteral("workdayEnd"), [](qint64 v) { return QStringLiteral("Ends: ") + clockText(v); }));
}
