#pragma once

#include <functional>

class QWidget;

// Runs `then` once, on the event loop, after `window` has painted for the first time, so work
// the notch does not need to show itself (a calendar module, the first log scan) waits until
// the user sees it. A window that is not shown (the notch stays hidden over a full-screen app)
// runs it after `fallbackMs` all the same.
void afterFirstPaint(QWidget *window, std::function<void()> then, int fallbackMs = 2000);
