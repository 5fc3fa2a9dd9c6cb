#include "components/tool_pages.h"

#include <QHash>
#include <QList>
#include <QPointer>

namespace ToolPages {
namespace {
QHash<Tab, Factory> &factories()
{
    static QHash<Tab, Factory> map;
    return map;
}

struct Listener
{
    QPointer<QObject> context;
    std::function<void(Tab)> registered;
};

QList<Listener> &listeners()
{
    static QList<Listener> list;
    return list;
}
} // namespace

void registerPage(Tab tab, Factory factory)
{
    if (!factory) {
        factories().remove(tab);
        return;
    }
    factories().insert(tab, std::move(factory));
    listeners().removeIf([](const Listener &l) { return l.context.isNull(); });
    // A copy: a listener may register a listener.
    const QList<Listener> now = listeners();
    for (const Listener &l : now)
        if (l.context)
            l.registered(tab);
}

void onRegistered(QObject *context, std::function<void(Tab)> registered)
{
    listeners().append({context, std::move(registered)});
}

QWidget *create(Tab tab, NotchState &state, QWidget *parent)
{
    const auto it = factories().constFind(tab);
    return it == factories().constEnd() ? nullptr : (*it)(state, parent);
}

} // namespace ToolPages
