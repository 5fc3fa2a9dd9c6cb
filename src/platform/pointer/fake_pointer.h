#pragma once

#include "platform/pointer/pointer_motion.h"
#include "platform/pointer/screen_sizes.h"

class FakeScreenSizes final : public ScreenSizes
{
public:
    QList<ScreenSize> list;
    int queries = 0;
    [[nodiscard]] QList<ScreenSize> screens() override
    {
        ++queries;
        return list;
    }
};

class FakePointerMotion final : public PointerMotion
{
public:
    bool supported = true;
    [[nodiscard]] bool isSupported() const override { return supported; }
    void move(QPoint p) { emit moved(p); }
    void travel(QPoint p, double path) { emit travelled(p, path); }
};
