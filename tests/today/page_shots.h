#pragma once

#include <QString>

class QWidget;

// Renders a page the way the open panel frames it and writes it as a PNG under the build
// folder's "today-shots", for a person to look at.
QString savePageShot(QWidget *page, const QString &name);
