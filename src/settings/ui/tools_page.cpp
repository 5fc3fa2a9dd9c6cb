#include "settings/ui/tools_page.h"

#include "core/app_settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

ToolsSettingsView::ToolsSettingsView(AppSettings &settings, QWidget *parent)
    : FormPage(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("toolsPage"));
    FormSection *tools = addSection(QStringLiteral("Tools in the notch"));
    for (Tab tab : Tabs::all()) {
        auto *row = new QWidget;
        row->setObjectName(Tabs::rawValue(tab));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(FormKit::titleBlurb(Tabs::icon(tab), Tabs::title(tab), Tabs::blurb(tab), row), 1);
        auto *box = new QCheckBox(row);
        box->setAccessibleName(Tabs::title(tab));
        h->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, tab](bool on) {
            m_settings.setEnabled(tab, on);
            refresh();
        });
        m_toggles.insert(tab, box);
        tools->addRow(row);
    }
    FormSection *note = addSection();
    note->addCaption(QStringLiteral("Switch off what you don't use. The tab strip only shows enabled tools; live "
                                    "activities such as charging and the next meeting still show in the notch."));
    SettingBinding::watch(this, settings, QStringLiteral("enabledTabs"), [this](const QVariant &) { refresh(); });
}

void ToolsSettingsView::refresh()
{
    const QSet<Tab> enabled = m_settings.enabledTabs();
    for (auto it = m_toggles.cbegin(); it != m_toggles.cend(); ++it) {
        const Tab tab = it.key();
        const bool on = enabled.contains(tab);
        const QSignalBlocker block(it.value());
        it.value()->setChecked(on);
        const bool locked = tab == Tab::dashboard || (on && enabled.size() == 1);
        it.value()->setEnabled(!locked);
        it.value()->parentWidget()->setEnabled(!locked);
    }
}
