#pragma once

// Registers the pages of the today, reminders, tasks and notes tools with the expanded panel, and
// offers the open tasks to the focus tool's targets.
void setupToday();
