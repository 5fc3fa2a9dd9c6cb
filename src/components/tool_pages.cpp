#include "components/tool_pages.h"

#include <QHash>

namespace ToolPages {
namespace {
QHash<Tab, Factory> &factories()
{
    static QHash<Tab, Factory> map;
    return map;
}
} // namespace

void registerPage(Tab tab, Factory factory)
{
    factories().insert(tab, std::move(factory));
}

bool hasPage(Tab tab)
{
    return factories().contains(tab);
}

QWidget *create(Tab tab, NotchState &state, QWidget *parent)
{
    const auto it = factories().constFind(tab);
    return it == factories().constEnd() ? nullptr : (*it)(state, parent);
}

} // namespace ToolPages
