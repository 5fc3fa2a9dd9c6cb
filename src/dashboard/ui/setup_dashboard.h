#pragma once

// Registers the dashboard's page over the tools' shared models.
void setupDashboard();
