#include "platform/bus/app_bus.h"

#include "platform/worker/thread_handoff.h"

#include <QCoreApplication>
#include <QThread>

AppBus &AppBus::instance()
{
    static auto *bus = new AppBus;
    return *bus;
}

void AppBus::post(const QString &name, const QVariant &object)
{
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        ThreadHandoff::invoke(QCoreApplication::instance(), [name, object] { instance().post(name, object); });
        return;
    }
    emit posted(name, object);
}

QMetaObject::Connection AppBus::observe(
    const QString &name, QObject *context, std::function<void(const QVariant &)> handler)
{
    return connect(
        this, &AppBus::posted, context, [name, handler = std::move(handler)](const QString &n, const QVariant &o) {
            if (n == name)
                handler(o);
        });
}
