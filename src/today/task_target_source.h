#pragma once

#include "core/focus_target.h"

class TaskStore;

// The open local tasks as focus-target candidates.
class TaskTargetSource final : public FocusTargetSource
{
    Q_OBJECT
public:
    explicit TaskTargetSource(TaskStore &store, QObject *parent = nullptr);
    [[nodiscard]] QList<FocusCandidate> candidates(const QDateTime &now) const override;

private:
    TaskStore &m_store;
};
