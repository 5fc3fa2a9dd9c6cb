#include "platform/calendar/calendar_server_module.h"

#include "platform/modules/app_module.h"

namespace {

// No source: every list is empty and nothing can be saved.
class UnavailableCalendarBackend final : public CalendarBackend
{
public:
    [[nodiscard]] CalendarAccess eventAccess() const override { return CalendarAccess::notDetermined; }
    [[nodiscard]] CalendarAccess reminderAccess() const override { return CalendarAccess::notDetermined; }
    void fetchEvents(QDate, QObject *context, std::function<void(QList<CalendarEvent>)> done) override
    {
        later(context, [done = std::move(done)] { done({}); });
    }
    void fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done) override
    {
        later(context, [done = std::move(done)] { done({}); });
    }
    void completeReminder(const QString &, QObject *context, std::function<void(Result<void>)> done) override
    {
        later(context, [done = std::move(done)] { done(unavailable()); });
    }
    void addReminder(const QString &, QObject *context, std::function<void(Result<void>)> done) override
    {
        later(context, [done = std::move(done)] { done(unavailable()); });
    }

private:
    static Result<void> unavailable() { return Result<void>::failure(QStringLiteral("Calendar server unavailable")); }
    // Answers come later, and only while the asker lives.
    static void later(QObject *context, std::function<void()> call)
    {
        QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
    }
};

} // namespace

std::unique_ptr<CalendarBackend> unavailableCalendarServer()
{
    return std::make_unique<UnavailableCalendarBackend>();
}

std::unique_ptr<CalendarBackend> loadCalendarServer(std::function<void(const QString &)> log, const QString &moduleDir)
{
    const QString dir = moduleDir.isEmpty() ? AppModule::dir() : moduleDir;
    const auto entry = AppModule::resolveAt(
        dir + QLatin1Char('/') + QString::fromLatin1(kCalendarServerModule), kCalendarServerEntry);
    if (entry.ok()) {
        const auto make = reinterpret_cast<CalendarServerEntry>(entry->address);
        if (CalendarBackend *backend = make(log ? &log : nullptr))
            return std::unique_ptr<CalendarBackend>(backend);
    }
    if (log)
        log(QStringLiteral("Calendar server unavailable: ")
            + (entry.ok() ? QStringLiteral("its module made no back-end") : entry.error()));
    return unavailableCalendarServer();
}

DeferredCalendarBackend::DeferredCalendarBackend(
    std::function<std::unique_ptr<CalendarBackend>()> make, QObject *parent)
    : CalendarBackend(parent)
    , m_make(std::move(make))
{ }

DeferredCalendarBackend::~DeferredCalendarBackend() = default;

void DeferredCalendarBackend::load()
{
    if (m_real)
        return;
    auto make = std::exchange(m_make, {});
    m_real = make ? make() : nullptr;
    if (!m_real)
        m_real = unavailableCalendarServer();
    connect(m_real.get(), &CalendarBackend::changed, this, &CalendarBackend::changed);
    connect(m_real.get(), &CalendarBackend::accessChanged, this, &CalendarBackend::accessChanged);
    Q_EMIT accessChanged();
}

CalendarAccess DeferredCalendarBackend::eventAccess() const
{
    return m_real ? m_real->eventAccess() : CalendarAccess::notDetermined;
}

CalendarAccess DeferredCalendarBackend::reminderAccess() const
{
    return m_real ? m_real->reminderAccess() : CalendarAccess::notDetermined;
}

bool DeferredCalendarBackend::reportsChanges() const
{
    // Until loaded nothing changes, and load() says so.
    return !m_real || m_real->reportsChanges();
}

void DeferredCalendarBackend::fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done)
{
    load();
    m_real->fetchEvents(day, context, std::move(done));
}

void DeferredCalendarBackend::fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done)
{
    load();
    m_real->fetchReminders(context, std::move(done));
}

void DeferredCalendarBackend::completeReminder(
    const QString &identifier, QObject *context, std::function<void(Result<void>)> done)
{
    load();
    m_real->completeReminder(identifier, context, std::move(done));
}

void DeferredCalendarBackend::addReminder(
    const QString &title, QObject *context, std::function<void(Result<void>)> done)
{
    load();
    m_real->addReminder(title, context, std::move(done));
}

void DeferredCalendarBackend::reconnect()
{
    if (m_real)
        m_real->reconnect();
}
