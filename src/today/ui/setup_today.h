#pragma once

// Registers the pages of the today, reminders, tasks and notes tools with the expanded panel.
void setupToday();
