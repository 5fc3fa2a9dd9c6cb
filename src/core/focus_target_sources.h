#pragma once

#include "core/focus_target.h"

#include <QPointer>

// Announces that a source came or went.
class FocusTargetRegistry final : public QObject
{
    Q_OBJECT
signals:
    void sourcesChanged();
};

// Where the Today services plug their lists into the focus tool's target column. The column
// lists events, then reminders, then tasks, each in its source's order; a kind without a source
// is simply absent.
namespace FocusTargetSources {

enum class Kind { events, reminders, tasks };

void setSource(Kind kind, FocusTargetSource *source);
[[nodiscard]] QList<FocusTargetSource *> all(); // in column order, present ones only
[[nodiscard]] FocusTargetRegistry *registry();

} // namespace FocusTargetSources
