#include "tools/menu_bar_icons.h"

#include "platform/clock/clock.h"

#include <QHash>
#include <QPointer>

namespace {

QString notOpened(const MenuBarIcon &icon)
{
    return icon.appName + QStringLiteral(" didn't open its menu.");
}

} // namespace

MenuBarIcons::MenuBarIcons(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_deps(deps)
    , m_trusted(deps.source.hasWatcher())
    , m_viewers(
          deps.clock, kIntervalMs, this,
          [this] {
              m_deps.source.follow(true);
              refresh();
          },
          [this] {
              m_deps.source.rescan();
              refresh();
          })
{
    // The watcher's and the items' news arrive as signals; they are only followed while watched.
    connect(&m_deps.source, &MenuBarSource::changed, this, [this] {
        if (m_viewers.watchers() > 0)
            refresh();
    });
}

MenuBarIcons::~MenuBarIcons()
{
    if (m_viewers.watchers() > 0)
        m_deps.source.follow(false);
}

QList<MenuBarIcon> MenuBarIcons::hidden() const
{
    QList<MenuBarIcon> out;
    for (const auto &icon : m_icons)
        if (icon.isHidden)
            out << icon;
    return out;
}

QList<MenuBarIcon> MenuBarIcons::visible() const
{
    QList<MenuBarIcon> out;
    for (const auto &icon : m_icons)
        if (!icon.isHidden)
            out << icon;
    return out;
}

void MenuBarIcons::setActive(bool active)
{
    const int before = m_viewers.watchers();
    m_viewers.setActive(active);
    if (before > 0 && m_viewers.watchers() == 0)
        m_deps.source.follow(false);
}

void MenuBarIcons::refresh()
{
    const bool trusted = m_deps.source.hasWatcher();
    const QList<MenuBarIcon> icons = trusted ? m_deps.source.icons() : QList<MenuBarIcon>();
    if (trusted == m_trusted && icons == m_icons)
        return;
    m_trusted = trusted;
    m_icons = icons;
    Q_EMIT changed();
}

void MenuBarIcons::requestAccess()
{
    m_deps.source.rescan();
    refresh();
}

void MenuBarIcons::setStatus(std::optional<QString> status)
{
    if (status == m_status)
        return;
    m_status = std::move(status);
    Q_EMIT changed();
}

void MenuBarIcons::open(const MenuBarIcon &icon, const std::function<void()> &collapse)
{
    if (icon.service.isEmpty())
        return;
    setStatus(std::nullopt);
    if (collapse)
        collapse();
    ClockTimer *timer = m_deps.clock.createTimer(this);
    timer->setSingleShot(true);
    connect(timer, &ClockTimer::timeout, this, [this, timer, icon] {
        timer->deleteLater();
        performOpen(icon);
    });
    timer->start(kOpenDelayMs);
}

void MenuBarIcons::performOpen(const MenuBarIcon &icon)
{
    const quint64 attempt = ++m_openAttempt;
    const std::optional<StatusItem> item = m_deps.source.item(icon);
    if (!item) {
        failOpen(icon, attempt);
        return;
    }
    // An item that never answers: the status after the time limit, whatever comes later.
    ClockTimer *limit = m_deps.clock.createTimer(this);
    limit->setSingleShot(true);
    auto answered = std::make_shared<bool>(false);
    connect(limit, &ClockTimer::timeout, this, [this, limit, answered, icon, attempt] {
        limit->deleteLater();
        if (!*answered) {
            *answered = true;
            failOpen(icon, attempt);
        }
    });
    limit->start(kAnswerTimeoutMs);

    QPointer<MenuBarIcons> self(this);
    const StatusItem target = *item;
    if (!target.menuPath.isEmpty() && showMenu) {
        m_deps.source.fetchMenu(target, kAnswerTimeoutMs,
            [self, answered, icon, attempt, target](std::optional<StatusMenuEntry> root, const QString &) {
                if (!self || *answered)
                    return;
                *answered = true;
                if (!root || root->children.isEmpty()) {
                    self->failOpen(icon, attempt);
                    return;
                }
                self->showMenu(*root, [self, target](std::optional<int> chosen) {
                    if (self && chosen)
                        self->m_deps.source.clickMenuEntry(target, *chosen);
                });
            });
        return;
    }
    const auto [x, y] = anchor ? anchor() : std::pair<int, int> {0, 0};
    m_deps.source.activate(target, x, y, kAnswerTimeoutMs, [self, answered, icon, attempt](const QString &error) {
        if (!self || *answered)
            return;
        *answered = true;
        if (!error.isEmpty())
            self->failOpen(icon, attempt);
    });
}

void MenuBarIcons::failOpen(const MenuBarIcon &icon, quint64 attempt)
{
    if (attempt == m_openAttempt)
        setStatus(notOpened(icon));
}

QString MenuBarIcons::displayName(const QString &name)
{
    QString out = name;
    for (const QString &suffix : {QStringLiteral("Menu"), QStringLiteral("Helper"), QStringLiteral("Agent")})
        if (out.endsWith(suffix) && out.size() > suffix.size() + 2)
            out.chop(suffix.size());
    return out;
}

QList<MenuBarIcon> MenuBarIcons::fromItems(const QList<StatusItem> &items, bool hostRegistered)
{
    // Items of one application share its bus name.
    QHash<QString, int> perApp;
    for (const StatusItem &item : items)
        ++perApp[item.service];
    QHash<QString, int> seen;
    QList<MenuBarIcon> out;
    for (const StatusItem &item : items) {
        const QString name = !item.title.isEmpty() ? item.title : !item.id.isEmpty() ? item.id : QStringLiteral("App");
        MenuBarIcon icon;
        icon.appName = displayName(name);
        if (perApp.value(item.service) == 1)
            icon.label = icon.appName;
        else
            icon.label = !item.tooltip.isEmpty() ? item.tooltip : !item.title.isEmpty() ? item.title : icon.appName;
        const int index = seen[item.service]++;
        icon.id = (item.id.isEmpty() ? name : item.id) + QLatin1Char('#') + QString::number(index) + QLatin1Char('#')
            + icon.label;
        icon.isHidden = !hostRegistered || item.status == QLatin1String("Passive");
        icon.service = item.service;
        icon.path = item.path;
        icon.iconName = item.iconName;
        icon.iconThemePath = item.iconThemePath;
        icon.pixmaps = item.pixmaps;
        out << icon;
    }
    return out;
}
