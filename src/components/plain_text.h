#pragma once

#include <QString>

class QLabel;

// Text from outside the app (feeds, players, tray items, calendars, file names, logs) is shown as
// it stands. Qt reads a label's or a tool tip's text as markup when it looks like markup, so a
// name such as "<b>x</b>" would be drawn bold, and a link in it would be live.
namespace PlainText {

// The label shows its text as written, never as markup, and opens no links.
void makePlain(QLabel *label);

// A tool tip that says text exactly as written, line breaks kept, for code that shows tool tips
// itself.
[[nodiscard]] QString toolTip(const QString &text);

// From now on every widget's tool tip shows its text as written. Kit widgets call it when they
// are made, so the app and every widget test have it; calling it again does nothing.
void showToolTipsAsWritten();

} // namespace PlainText
