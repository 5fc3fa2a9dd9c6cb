#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What this build says about itself, fixed when it is compiled.
namespace AppInfo {

// "0.1.0"
[[nodiscard]] QString shortVersion();
// The build number as configured; may be any text.
[[nodiscard]] QString buildText();
// The build number as an integer; text that is no decimal integer counts as 0.
[[nodiscard]] qint64 currentBuild();
// True for builds that check the update feed themselves; distribution packages update through
// their package manager and never check.
[[nodiscard]] bool isAdHocBuild();
// The feed address compiled in; the app's root may replace it at run time.
[[nodiscard]] QString configuredFeedUrl();

[[nodiscard]] QUrl downloadUrl();
[[nodiscard]] QUrl changelogUrl();

// Reads text as a decimal integer with an optional leading sign; nothing when it is not one.
[[nodiscard]] std::optional<qint64> parseBuild(const QString &text);

} // namespace AppInfo
