#pragma once

#include <QString>

#include <functional>

// Help for permissions the desktop has no prompt for: bring the app forward, and open our own
// settings on the page that explains the permission named by an anchor ("Privacy_Calendars").
namespace PermissionPrompting {

// The settings window registers how to show the help for an anchor; until then opening logs.
void setOpenHandler(std::function<void(const QString &anchor)> handler);
void openSettings(const QString &anchor);

// Raises the app's windows before a prompt; calls then after 300 ms without blocking.
void bringForward(std::function<void()> then);

} // namespace PermissionPrompting
