#pragma once

#include "platform/linux_backend.h"

#include "platform/process/command_runner.h"
#include "platform/toggles/toggle_backend.h"

#include <QList>

// One place where a desktop keeps an on/off setting, read and written through its tool.
struct SettingStore
{
    QString program;
    QStringList readArgs;
    // The toggle's state from the tool's output; nothing when the output makes no sense.
    std::function<std::optional<bool>(const QByteArray &out)> parse;
    // The command that sets the state; must succeed.
    std::function<QStringList(bool on)> write;
    // Further commands that follow the first one, best effort (e.g. a second toolkit's copy).
    std::function<QList<QStringList>(bool on)> alsoWrite;
};

// An on/off toggle backed by the first of several desktop settings that can be read here (the
// file chooser's hidden files, Xfce's desktop icons, a dock's auto-hide). Until one answers,
// or when none does, the toggle is not available.
class SettingFlagBackend final : public ToggleBackend
{
    Q_OBJECT
public:
    SettingFlagBackend(
        QList<SettingStore> candidates, CommandRunner runner = CommandRunner(), QObject *parent = nullptr);

    [[nodiscard]] bool isAvailable() const override { return m_store >= 0; }
    [[nodiscard]] QString unavailableReason() const override { return m_unavailableReason; }
    // What the settings say while no store answers ("needs the Xfce desktop").
    void setUnavailableReason(QString reason) { m_unavailableReason = std::move(reason); }
    void readState(std::function<void(std::optional<bool>)> done) override;
    void setOn(bool on, Done done) override;

    // Looks for a usable store, in order; availableChanged when one answers.
    void probe();

    [[nodiscard]] static QList<SettingStore> hiddenFilesStores();
    [[nodiscard]] static QList<SettingStore> desktopIconsStores();
    [[nodiscard]] static QList<SettingStore> dockAutohideStores();

private:
    void probeFrom(int index);

    QList<SettingStore> m_candidates;
    CommandRunner m_runner;
    int m_store = -1;
    std::optional<bool> m_probedState;
    QString m_unavailableReason = QStringLiteral("no desktop setting found");
};
