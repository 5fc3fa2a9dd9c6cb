#include "core/quick_toggle.h"

#include "core/enum_table.h"

namespace {

struct ToggleInfo
{
    QuickToggle value;
    const char *raw;
};

constexpr EnumTable kToggles {std::to_array<ToggleInfo>({
    {QuickToggle::darkMode, "darkMode"},
    {QuickToggle::keepAwake, "keepAwake"},
    {QuickToggle::mute, "mute"},
    {QuickToggle::screenshot, "screenshot"},
    {QuickToggle::screenshotToFile, "screenshotToFile"},
    {QuickToggle::sleepDisplay, "sleepDisplay"},
    {QuickToggle::lockScreen, "lockScreen"},
    {QuickToggle::hideDesktopIcons, "hideDesktopIcons"},
    {QuickToggle::showHiddenFiles, "showHiddenFiles"},
    {QuickToggle::dockAutohide, "dockAutohide"},
    {QuickToggle::ejectDisks, "ejectDisks"},
    {QuickToggle::emptyTrash, "emptyTrash"},
})};
static_assert(kToggles.inDeclarationOrder());

} // namespace

namespace QuickToggleNames {

const QList<QuickToggle> &all()
{
    static const QList<QuickToggle> toggles = kToggles.all();
    return toggles;
}

QString rawValue(QuickToggle toggle)
{
    return kToggles.rawValue(toggle);
}

std::optional<QuickToggle> fromRawValue(const QString &raw)
{
    return kToggles.fromRawValue(raw);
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
