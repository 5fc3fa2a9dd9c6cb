#include "core/quick_toggle.h"

namespace {
const char *const kRaw[] = {"darkMode", "keepAwake", "mute", "screenshot", "screenshotToFile", "sleepDisplay",
    "lockScreen", "hideDesktopIcons", "showHiddenFiles", "dockAutohide", "ejectDisks", "emptyTrash"};
constexpr int kCount = sizeof(kRaw) / sizeof(kRaw[0]);
} // namespace

namespace QuickToggleNames {

const QList<QuickToggle> &all()
{
    static const QList<QuickToggle> toggles = [] {
        QList<QuickToggle> out;
        for (int i = 0; i < kCount; ++i)
            out << static_cast<QuickToggle>(i);
        return out;
    }();
    return toggles;
}

QString rawValue(QuickToggle toggle)
{
    return QString::fromLatin1(kRaw[static_cast<int>(toggle)]);
}

std::optional<QuickToggle> fromRawValue(const QString &raw)
{
    for (int i = 0; i < kCount; ++i)
        if (raw == QLatin1String(kRaw[i]))
            return static_cast<QuickToggle>(i);
    return std::nullopt;
}

const QList<QuickToggle> &defaultVisible()
{
    static const QList<QuickToggle> toggles = [] {
        QList<QuickToggle> out;
        for (QuickToggle t : all())
            if (t != QuickToggle::screenshotToFile && t != QuickToggle::dockAutohide)
                out << t;
        return out;
    }();
    return toggles;
}

} // namespace QuickToggleNames
