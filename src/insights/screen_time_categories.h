#pragma once

#include <QString>
#include <QStringList>

// What an application is mostly used for, as the screen-time page groups it.
enum class ScreenTimeCategory { utilities, development, browsing, productivity, communication, entertainment, other };

namespace ScreenTimeCategories {

// Every category, in the order ties are shown.
inline constexpr ScreenTimeCategory all[] = {ScreenTimeCategory::utilities, ScreenTimeCategory::development,
    ScreenTimeCategory::browsing, ScreenTimeCategory::productivity, ScreenTimeCategory::communication,
    ScreenTimeCategory::entertainment, ScreenTimeCategory::other};

// From the desktop entry's Categories= first, then from keywords matched on whole words of the
// application's name (and the naming part of its id), else other.
[[nodiscard]] ScreenTimeCategory of(
    const QString &appId, const QString &name = {}, const QStringList &desktopCategories = {});
[[nodiscard]] QString key(ScreenTimeCategory category);

} // namespace ScreenTimeCategories
