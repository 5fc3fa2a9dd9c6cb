/*
 * Forwards the calendar backend interface to the active source, a folder before the desktop.
 * activate() sets the sources up from the stored folder path, at construction and again after each
 * useFolder(), and relays their signals. With no source, access reads as undetermined and requests
 * are still answered, with an empty list or a failure.
 */
#include "today/calendar_sources.h"

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "platform/calendar/folder_calendar_backend.h"
#include "platform/defaults/defaults_store.h"

#include <QTimer>

CalendarSources::CalendarSources(DefaultsStore &defaults, Factory desktop, FolderFactory folder, QObject *parent)
    : CalendarBackend(parent)
    , m_defaults(defaults)
    , m_makeDesktop(std::move(desktop))
    , m_makeFolder(std::move(folder))
{
    activate();
}

CalendarSources::~CalendarSources() = default;

QString CalendarSources::folder() const
{
    return m_defaults.stringValue(kFolderKey);
}

void CalendarSources::activate()
{
    const QString path = folder();
    // The previous folder source is destroyed here, so a pointer to it obtained from active() must
    // not be kept across this call.
    m_folder.reset();
    if (!path.isEmpty() && m_makeFolder) {
        m_folder = m_makeFolder(path);
    } else if (!m_desktop && m_makeDesktop) {
        // Once made, the desktop source is kept while a folder is in use, so forgetting the folder
        // falls back to it without building another. If the factory gave null, the next activate()
        // tries again.
        m_desktop = m_makeDesktop();
    }
    // The desktop source can pass through here repeatedly, so its old connections are cut first;
    // otherwise one change would be relayed several times.
    for (CalendarBackend *b : {m_folder.get(), m_desktop.get()}) {
        if (!b)
            continue;
        // Only the active source speaks for us; the other stays quiet.
        disconnect(b, nullptr, this, nullptr);
        connect(b, &CalendarBackend::changed, this, [this, b] {
            if (active() == b)
                Q_EMIT changed();
        });
        connect(b, &CalendarBackend::accessChanged, this, [this, b] {
            if (active() == b)
                Q_EMIT accessChanged();
        });
    }
}

CalendarBackend *CalendarSources::active() const
{
    // A folder source wins by existing, whatever access it reports: a denied folder does not fall
    // back to the desktop.
    return m_folder ? m_folder.get() : m_desktop.get();
}

CalendarAccess CalendarSources::eventAccess() const
{
    const auto *b = active();
    return b ? b->eventAccess() : CalendarAccess::notDetermined;
}

bool CalendarSources::reportsChanges() const
{
    const auto *b = active();
    return b && b->reportsChanges();
}

CalendarAccess CalendarSources::reminderAccess() const
{
    const auto *b = active();
    return b ? b->reminderAccess() : CalendarAccess::notDetermined;
}

void CalendarSources::useFolder(const QString &path)
{
    if (path.isEmpty())
        m_defaults.remove(kFolderKey);
    else
        m_defaults.setValue(kFolderKey, path);
    DebugLog::write(
        [&] { return QStringLiteral("calendar: source folder ") + (path.isEmpty() ? QStringLiteral("none") : path); });
    // The path must be stored before this, because activate() reads it back from the defaults.
    activate();
    // Sent after the switch, so listeners that re-read in response already reach the new source.
    Q_EMIT accessChanged();
    Q_EMIT changed();
}

bool CalendarSources::promptForFolder()
{
    if (!m_picker)
        return false;
    m_picker();
    return true;
}

void CalendarSources::fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done)
{
    if (auto *b = active())
        return b->fetchEvents(day, context, std::move(done));
    // Answers from the event loop, after the caller has returned; if context is destroyed first,
    // Qt drops the callback.
    QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
}

void CalendarSources::fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done)
{
    if (auto *b = active())
        return b->fetchReminders(context, std::move(done));
    QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
}

void CalendarSources::completeReminder(
    const QString &identifier, QObject *context, std::function<void(Result<void>)> done)
{
    if (auto *b = active())
        return b->completeReminder(identifier, context, std::move(done));
    QTimer::singleShot(
        0, context, [done = std::move(done)] { done(Result<void>::failure(QStringLiteral("no calendar source"))); });
}

void CalendarSources::addReminder(const QString &title, QObject *context, std::function<void(Result<void>)> done)
{
    if (auto *b = active())
        return b->addReminder(title, context, std::move(done));
    // The title is not queued: the caller gets a failure, and a source that appears later adds
    // nothing.
    QTimer::singleShot(
        0, context, [done = std::move(done)] { done(Result<void>::failure(QStringLiteral("no calendar source"))); });
}
