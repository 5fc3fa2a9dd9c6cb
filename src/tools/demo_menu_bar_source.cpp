/*
 * Builds a fixed set of tray icons in memory, each with a theme icon name, a fallback symbol, a
 * position and a hidden flag.
 */
#include "tools/demo_menu_bar_source.h"

QList<MenuBarIcon> DemoMenuBarSource::icons() const
{
    auto sample
        = [](const char *id, const char *name, const char *iconName, const char *fallback, double x, bool hidden) {
              MenuBarIcon icon;
              icon.id = QString::fromLatin1(id);
              icon.appName = icon.label = QString::fromLatin1(name);
              icon.iconName = QString::fromLatin1(iconName);
              icon.fallbackSymbol = QString::fromLatin1(fallback);
              // Frames share one size and differ in x. The hidden icons start at 750, 780 and 810,
              // ending at 840, so they lie left of the visible ones, which begin at 900.
              icon.frame = QRectF(x, 0, 30, 24);
              icon.isHidden = hidden;
              return icon;
          };
    return {sample("d1", "Updates", "software-update-available-symbolic", "arrow.down.circle.fill", 810, true),
        sample("d2", "Clipboard", "edit-paste-symbolic", "doc.on.doc", 780, true),
        sample("d3", "Night Light", "night-light-symbolic", "moon.fill", 750, true),
        sample("d4", "Network", "network-wireless-signal-excellent-symbolic", "globe", 980, false),
        sample("d5", "Volume", "audio-volume-high-symbolic", "waveform", 940, false),
        sample("d6", "Keyboard", "input-keyboard-symbolic", "keyboard", 900, false)};
}
