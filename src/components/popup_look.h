#pragma once

#include <QFont>
#include <QPalette>

// Menus and tooltips wear one dark look wherever they open: light text on a near-black fill, in
// the panel's type. A menu is a window of its own, so it takes neither the palette of the view
// that opened it nor (with every style sheet scoped to its widget) that view's style sheet; the
// look is given to the class instead.
namespace PopupLook {

[[nodiscard]] QPalette palette();
[[nodiscard]] QFont font();
// Once the QApplication exists: every menu and tooltip shown afterwards takes the look.
void install();

} // namespace PopupLook
