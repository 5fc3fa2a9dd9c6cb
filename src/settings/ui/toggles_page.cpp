#include "settings/ui/toggles_page.h"

#include "core/app_settings.h"
#include "tools/quick_toggles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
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
    QPalette p = m_count->palette();
    QColor secondary = p.color(QPalette::WindowText);
    secondary.setAlphaF(0.6);
    p.setColor(QPalette::WindowText, secondary);
    m_count->setPalette(p);
    section->addRow(m_count);

    for (QuickToggle t : QuickToggleNames::all()) {
        auto *row = new QWidget;
        row->setObjectName(QuickToggleNames::rawValue(t));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QWidget *texts
            = FormKit::titleBlurb(QuickToggles::symbol(t), QuickToggles::title(t), QuickToggles::blurb(t), row);
        auto *reason = FormKit::caption(QString(), texts);
        reason->setObjectName(QStringLiteral("reason"));
        reason->setTextFormat(Qt::PlainText);
        reason->hide();
        // Under the title, where the blurb stands (the last column of the title block).
        QLayout *block = texts->layout();
        if (QLayoutItem *column = block->itemAt(block->count() - 1); column && column->layout())
            column->layout()->addWidget(reason);
        h->addWidget(texts, 1);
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

QLabel *TogglesSettingsView::blurb(QuickToggle toggle) const
{
    return m_rows.value(toggle)->findChild<QLabel *>(QStringLiteral("blurb"));
}

QLabel *TogglesSettingsView::reason(QuickToggle toggle) const
{
    return m_rows.value(toggle)->findChild<QLabel *>(QStringLiteral("reason"));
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
    if (chosenCount() > kLimit - 1 || chosen.contains(toggle) || !m_toggles.isAvailable(toggle))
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
        const bool available = m_toggles.isAvailable(t);
        const bool on = available && chosen.contains(t);
        const QSignalBlocker block(box);
        box->setChecked(on);
        // A full choice disables the rest; a chosen toggle can always be dropped. One that cannot
        // work here is dimmed with the reason in place of its blurb.
        QWidget *row = m_rows.value(t);
        row->setEnabled(available && (on || count < kLimit));
        reason(t)->setText(m_toggles.unavailableReason(t));
        blurb(t)->setVisible(available);
        reason(t)->setVisible(!available);
    }
}
