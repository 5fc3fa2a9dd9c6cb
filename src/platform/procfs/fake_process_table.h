#pragma once

#include "platform/procfs/process_table.h"

// A process list set by tests.
class FakeProcessTable final : public ProcessTable
{
public:
    void setProcesses(QList<ProcessInfo> list) { m_list = std::move(list); }
    [[nodiscard]] QList<ProcessInfo> processes() override
    {
        ++m_calls;
        return m_list;
    }
    [[nodiscard]] int calls() const { return m_calls; }

private:
    QList<ProcessInfo> m_list;
    int m_calls = 0;
};
