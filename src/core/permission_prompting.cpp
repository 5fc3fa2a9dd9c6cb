#include "core/permission_prompting.h"

#include "core/debug_log.h"

#include <QCoreApplication>
#include <QTimer>

namespace PermissionPrompting {
namespace {
std::function<void(const QString &)> &handler()
{
    static std::function<void(const QString &)> h;
    return h;
}
} // namespace

void setOpenHandler(std::function<void(const QString &)> h)
{
    handler() = std::move(h);
}

void openSettings(const QString &anchor)
{
    DebugLog::write([&] { return QStringLiteral("permissions: open help for ") + anchor; });
    if (handler())
        handler()(anchor);
}

void bringForward(std::function<void()> then)
{
    // No application activation policy exists here; the prompts are our own windows.
    QTimer::singleShot(300, QCoreApplication::instance(), [then = std::move(then)] {
        if (then)
            then();
    });
}

} // namespace PermissionPrompting
