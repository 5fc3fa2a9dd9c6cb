#pragma once

#include <QObject>
#include <QVariant>

#include <functional>

// The app-wide notification bus: subsystems post named notifications ("Velmora.timerFinished")
// and observers react on the GUI thread.
class AppBus final : public QObject
{
    Q_OBJECT
public:
    [[nodiscard]] static AppBus &instance();

    // Delivers at once on the GUI thread; from another thread it is queued there.
    void post(const QString &name, const QVariant &object = {});

    // Calls handler for every post of name while context lives.
    QMetaObject::Connection observe(
        const QString &name, QObject *context, std::function<void(const QVariant &object)> handler);

signals:
    void posted(const QString &name, const QVariant &object);

private:
    AppBus() = default;
};
