#pragma once

#include "core/tab.h"
#include "settings/ui/settings_form.h"

#include <QHash>

class QCheckBox;

// Switches each tool of the panel on or off; the dashboard and the last enabled tool stay on.
class ToolsSettingsView final : public FormPage
{
    Q_OBJECT
public:
    explicit ToolsSettingsView(AppSettings &settings, QWidget *parent = nullptr);
    [[nodiscard]] QCheckBox *toggle(Tab tab) const { return m_toggles.value(tab); }

private:
    void refresh();

    AppSettings &m_settings;
    QHash<Tab, QCheckBox *> m_toggles;
};
