#pragma once

#include "platform/linux_backend.h"

#include "platform/toggles/toggle_backend.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QMap>
#include <QVariantMap>

// Unmounts and ejects every external disk through UDisks2: file systems on removable or
// ejectable drives that are mounted, never one the system marks as its own or as ignored.
// Available while UDisks2 is on the system bus.
class DiskEjector final : public ToggleBackend
{
    Q_OBJECT
public:
    using Interfaces = QMap<QString, QVariantMap>;
    using Objects = QMap<QDBusObjectPath, Interfaces>;

    explicit DiskEjector(QDBusConnection systemBus, QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override { return m_available; }
    [[nodiscard]] QString unavailableReason() const override { return QStringLiteral("needs UDisks"); }
    void trigger(const QString &target, Done done) override;
    void probe();

    struct Plan
    {
        QList<QDBusObjectPath> unmount; // file systems
        QList<QDBusObjectPath> eject; // their drives, once each
        QList<QDBusObjectPath> powerOff; // drives that cannot eject but can power off
    };
    // What to do with the objects UDisks2 reports.
    [[nodiscard]] static Plan plan(const Objects &objects);

private:
    void runSteps(QList<std::pair<QDBusObjectPath, QString>> steps, QStringList failures, Done done);

    QDBusConnection m_bus;
    bool m_available = false;
};
