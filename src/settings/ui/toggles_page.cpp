#include "settings/ui/toggles_page.h"

#include "core/app_settings.h"
#include "tools/quick_toggles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

TogglesSettingsView::TogglesSettingsView(AppSettings &settings, QuickToggles &toggles, QWidget *parent)
    : FormPage(parent)
    , m_settings(settings)
    , m_toggles(toggles)
{
    setObjectName(QStringLiteral("togglesPage"));
    FormSection *section = addSection(QStringLiteral("Quick toggles on the Dashboard"));
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("toggleCount"));
    m_count->setForegroundRole(QPalette::PlaceholderText); // the window's secondary text
    section->addRow(m_count);

    for (QuickToggle t : QuickToggleNames::all()) {
        auto *row = new QWidget;
        row->setObjectName(QuickToggleNames::rawValue(t));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(
            FormKit::titleBlurb(QuickToggles::symbol(t), QuickToggles::title(t), QuickToggles::blurb(t), row), 1);
        auto *box = new QCheckBox(row);
        box->setObjectName(QuickToggleNames::rawValue(t));
        box->setAccessibleName(QuickToggles::title(t));
        h->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, t](bool on) {
            on ? choose(t) : drop(t);
            refresh();
        });
        m_rows.insert(t, row);
        m_switches.insert(t, box);
        section->addRow(row);
    }

    m_reset = new QPushButton(QStringLiteral("Reset to the defaults"));
    m_reset->setObjectName(QStringLiteral("resetToggles"));
    m_reset->setAutoDefault(false);
    auto *resetRow = new QWidget;
    auto *h = new QHBoxLayout(resetRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(m_reset);
    h->addStretch(1);
    section->addRow(resetRow);
    connect(m_reset, &QPushButton::clicked, this, &TogglesSettingsView::reset);

    SettingBinding::watch(this, settings, QStringLiteral("visibleToggles"), [this](const QVariant &) { refresh(); });
    connect(&toggles, &QuickToggles::availabilityChanged, this, &TogglesSettingsView::refresh);
}

int TogglesSettingsView::chosenCount() const
{
    int n = 0;
    const QList<QuickToggle> chosen = m_settings.visibleToggles();
    for (QuickToggle t : QuickToggleNames::all())
        if (chosen.contains(t) && m_toggles.isAvailable(t))
            ++n;
    return n;
}

void TogglesSettingsView::choose(QuickToggle toggle)
{
    QList<QuickToggle> chosen = m_settings.visibleToggles();
    if (chosenCount() > kLimit - 1 || chosen.contains(toggle))
        return;
    chosen.append(toggle);
    m_settings.setVisibleToggles(chosen);
}

void TogglesSettingsView::drop(QuickToggle toggle)
{
    QList<QuickToggle> chosen = m_settings.visibleToggles();
    if (chosen.removeAll(toggle) > 0)
        m_settings.setVisibleToggles(chosen);
}

void TogglesSettingsView::reset()
{
    m_settings.setVisibleToggles(QuickToggleNames::defaultVisible());
}

void TogglesSettingsView::refresh()
{
    const QList<QuickToggle> chosen = m_settings.visibleToggles();
    const int count = chosenCount();
    m_count->setText(QStringLiteral("%1 of %2 chosen. They appear five to a row.").arg(count).arg(kLimit));
    for (QuickToggle t : QuickToggleNames::all()) {
        QCheckBox *box = m_switches.value(t);
        const bool on = chosen.contains(t);
        const QSignalBlocker block(box);
        box->setChecked(on);
        // A full choice disables the rest; a chosen toggle can always be dropped.
        QWidget *row = m_rows.value(t);
        row->setEnabled(on || count < kLimit);
        row->setVisible(m_toggles.isAvailable(t));
    }
}
