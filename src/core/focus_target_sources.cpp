#include "core/focus_target_sources.h"

#include <array>

namespace FocusTargetSources {
namespace {
std::array<QPointer<FocusTargetSource>, 3> &sourceSlots()
{
    static std::array<QPointer<FocusTargetSource>, 3> s;
    return s;
}
FocusTargetRegistry &theRegistry()
{
    static auto *r = new FocusTargetRegistry;
    return *r;
}
} // namespace

void setSource(Kind kind, FocusTargetSource *source)
{
    sourceSlots()[static_cast<int>(kind)] = source;
    emit theRegistry().sourcesChanged();
}

QList<FocusTargetSource *> all()
{
    QList<FocusTargetSource *> out;
    for (const auto &s : sourceSlots())
        if (s)
            out.append(s.data());
    return out;
}

FocusTargetRegistry *registry()
{
    return &theRegistry();
}

} // namespace FocusTargetSources
