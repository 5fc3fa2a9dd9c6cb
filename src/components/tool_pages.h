#pragma once

#include "core/tab.h"

#include <functional>

class QWidget;
class NotchState;

// Where each tool registers the view the expanded panel shows for it. The shell asks for a
// fresh view whenever the tool is selected (a new identity, so view-local state starts afresh)
// and shows a plain placeholder for a tool that registered nothing.
namespace ToolPages {

using Factory = std::function<QWidget *(NotchState &state, QWidget *parent)>;

void registerPage(Tab tab, Factory factory);
[[nodiscard]] bool hasPage(Tab tab);
// Null when the tool registered no view.
[[nodiscard]] QWidget *create(Tab tab, NotchState &state, QWidget *parent);

} // namespace ToolPages
