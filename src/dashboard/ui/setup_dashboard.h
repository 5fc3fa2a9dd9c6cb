#pragma once

#include "dashboard/ui/dashboard_models.h"

// The dashboard reads the tools' models; it owns none of them.
struct DashboardArea
{
    DashboardModels models;
};

// Registers the dashboard's page over the tools' models the app's root hands in.
[[nodiscard]] DashboardArea setupDashboard(const DashboardModels &models);
