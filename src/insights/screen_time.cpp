/*
 * Keeps the latest figures given to show() and works out totals, categories and icons from them
 * when asked. The two caches are filled by const readers and are not cleared when new figures
 * arrive.
 */
#include "insights/screen_time.h"

#include "platform/activity/desktop_entries.h"

#include <algorithm>

void ScreenTime::show(Figures figures)
{
    // Stored before the signal, so a directly connected reader already sees the new figures.
    m_figures = std::move(figures);
    emit changed();
}

void ScreenTime::knowIcon(const QString &appId, const QString &icon)
{
    m_iconCache.insert(appId, icon);
}

double ScreenTime::totalSeconds() const
{
    double total = 0;
    for (const AppUsage &a : m_figures.today)
        total += a.seconds;
    return total;
}

ScreenTime::Category ScreenTime::categoryOf(const AppUsage &app) const
{
    auto it = m_categoryCache.constFind(app.id);
    if (it == m_categoryCache.cend()) {
        QStringList categories;
        if (!app.path.isEmpty())
            if (const auto entry = DesktopEntries::read(app.path))
                categories = entry->categories;
        // Cached by id alone, so the first name and path seen decide; without a readable entry,
        // the keywords do.
        it = m_categoryCache.insert(app.id, ScreenTimeCategories::of(app.id, app.name, categories));
    }
    return *it;
}

std::vector<std::pair<ScreenTime::Category, double>> ScreenTime::byCategory() const
{
    QHash<int, double> totals;
    for (const AppUsage &a : m_figures.today)
        totals[static_cast<int>(categoryOf(a))] += a.seconds;
    std::vector<std::pair<Category, double>> out;
    // Built in declaration order for the stable sort: development and browsing at 600 s each stay
    // in that order.
    for (Category c : ScreenTimeCategories::all) {
        const double t = totals.value(static_cast<int>(c));
        if (t > 0)
            out.emplace_back(c, t);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return out;
}

QString ScreenTime::iconName(const AppUsage &app) const
{
    if (auto it = m_iconCache.constFind(app.id); it != m_iconCache.cend())
        return *it;
    // Not cached, so a later row with a path can still find its icon.
    if (app.path.isEmpty())
        return {};
    const auto entry = DesktopEntries::read(app.path);
    const QString icon = entry ? entry->iconName : QString();
    m_iconCache.insert(app.id, icon);
    return icon;
}
