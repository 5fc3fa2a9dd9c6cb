#pragma once

#include <QUrl>

#include <functional>

// Wires the system monitors in: registers the stats and dev-servers pages, starts the battery
// monitor (its place in the start-up order is the caller's), and schedules the
// PERCHKIT_TEST_STOP_PORT hook. openUrl opens a server's page in the browser.
void setupSystemMonitors(std::function<void(const QUrl &)> openUrl);
