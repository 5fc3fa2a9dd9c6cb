#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>

// What is made the first time it is asked for (a window, a share menu), then kept. Copies share
// the one object, so the root can hand the loader to each place that may ask first; reset()
// ends it for every copy. Main thread only.
template <typename T> class Lazy
{
public:
    Lazy() = default;
    explicit Lazy(std::function<std::unique_ptr<T>()> make)
        : m_slot(std::make_shared<Slot>())
    {
        m_slot->make = std::move(make);
    }
    Lazy(const Lazy &) = default;
    Lazy(Lazy &&) noexcept = default;
    // Assigning over a loader ends what it made first, as its owner going would.
    Lazy &operator=(const Lazy &other)
    {
        if (m_slot != other.m_slot) {
            reset();
            m_slot = other.m_slot;
        }
        return *this;
    }
    Lazy &operator=(Lazy &&other) noexcept
    {
        if (m_slot != other.m_slot)
            reset();
        m_slot = std::move(other.m_slot);
        return *this;
    }
    ~Lazy() = default;

    // Made now on the first call.
    [[nodiscard]] T &get() const
    {
        if (!m_slot)
            qFatal("Lazy::get() on an empty loader");
        if (!m_slot->object) {
            if (!m_slot->make)
                qFatal("Lazy::get() after the object was released");
            m_slot->object = m_slot->make();
        }
        return *m_slot->object;
    }
    // The object once it was made; null before.
    [[nodiscard]] T *made() const { return m_slot ? m_slot->object.get() : nullptr; }
    // Releases the object, and nothing makes it again.
    void reset()
    {
        if (!m_slot)
            return;
        m_slot->make = nullptr;
        m_slot->object.reset();
    }

private:
    struct Slot
    {
        std::function<std::unique_ptr<T>()> make;
        std::unique_ptr<T> object;
    };
    std::shared_ptr<Slot> m_slot;
};
