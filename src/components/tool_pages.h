#pragma once

#include "core/tab.h"

#include <functional>

class QObject;
class QWidget;
class NotchState;

// Where each tool registers the view the expanded panel shows for it. The shell asks for a
// fresh view whenever the tool is selected (a new identity, so view-local state starts afresh)
// and shows a plain placeholder for a tool that registered nothing.
namespace ToolPages {

using Factory = std::function<QWidget *(NotchState &state, QWidget *parent)>;

// An empty factory takes the tool's page away again.
void registerPage(Tab tab, Factory factory);
// Calls `registered` with the tool each time a page is registered, while context lives: a
// placeholder shown before its tool registered is replaced at once.
void onRegistered(QObject *context, std::function<void(Tab)> registered);
// Null when the tool registered no view.
[[nodiscard]] QWidget *create(Tab tab, NotchState &state, QWidget *parent);

} // namespace ToolPages
