#pragma once

#include "platform/calendar/calendar_backend.h"

#include <functional>
#include <memory>

class DefaultsStore;

// Picks the calendar source at run time and stands in for it: a folder the user chose wins;
// otherwise the desktop's calendar server, which counts once it lists an enabled calendar
// (task list for to-dos); with neither, access is "not determined". A chosen folder that is
// missing or unreadable is "denied".
class CalendarSources final : public CalendarBackend
{
    Q_OBJECT
public:
    // Defaults keys: the chosen folder (absolute path), the user's own mail addresses for
    // folder calendars (list of strings), and the subfolder new to-dos go to.
    static inline const QString kFolderKey = QStringLiteral("calendarFolder");
    static inline const QString kOwnAddressesKey = QStringLiteral("calendarOwnAddresses");
    static inline const QString kTaskListKey = QStringLiteral("calendarTaskList");

    using Factory = std::function<std::unique_ptr<CalendarBackend>()>;
    using FolderFactory = std::function<std::unique_ptr<CalendarBackend>(const QString &folder)>;

    CalendarSources(DefaultsStore &defaults, Factory desktop, FolderFactory folder, QObject *parent = nullptr);
    ~CalendarSources() override;

    [[nodiscard]] CalendarAccess eventAccess() const override;
    [[nodiscard]] CalendarAccess reminderAccess() const override;
    [[nodiscard]] bool reportsChanges() const override;
    void fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done) override;
    void fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done) override;
    void completeReminder(const QString &identifier, QObject *context, std::function<void(Result<void>)> done) override;
    void addReminder(const QString &title, QObject *context, std::function<void(Result<void>)> done) override;

    // The folder chosen by the user ("Allow Calendar access"); an empty path forgets it.
    void useFolder(const QString &path);
    [[nodiscard]] QString folder() const;
    // The UI registers its folder chooser, which ends by calling useFolder().
    void setFolderPicker(std::function<void()> picker) { m_picker = std::move(picker); }
    // Shows the chooser; false when the UI registered none.
    bool promptForFolder();
    [[nodiscard]] CalendarBackend *active() const;

private:
    void activate();

    DefaultsStore &m_defaults;
    Factory m_makeDesktop;
    FolderFactory m_makeFolder;
    std::unique_ptr<CalendarBackend> m_desktop;
    std::unique_ptr<CalendarBackend> m_folder;
    std::function<void()> m_picker;
};
