#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>

// The app's one T, as the app's root installed it at start-up (or a test did). Nothing else
// decides which one callers get: asking before anything was installed is a programming error
// and stops the process, naming the type. Main thread only.
template <typename T> class Installed
{
public:
    // The installed one; when none is but a loader is, the loader makes it now (once).
    [[nodiscard]] static T &get(const char *name)
    {
        if (!s_instance && s_loader) {
            // Taken first, so a loader that asks for its own type fails loudly instead of looping.
            auto loader = std::exchange(s_loader, {});
            s_instance = loader();
        }
        if (!s_instance)
            qFatal("%s::shared() was used before the app installed one", name);
        return *s_instance;
    }
    // The installed one without loading it; null when none is.
    [[nodiscard]] static T *current() { return s_instance; }
    // Returns the one installed before.
    static T *set(T *instance) { return std::exchange(s_instance, instance); }
    // A factory chosen by the root, run by the first get(); the made object is the loader's to
    // keep alive.
    static void setLoader(std::function<T *()> loader) { s_loader = std::move(loader); }
    [[nodiscard]] static bool hasLoader() { return bool(s_loader); }

private:
    static inline T *s_instance = nullptr;
    static inline std::function<T *()> s_loader;
};

// Owns one object and keeps it installed as the app's T for as long as it lives.
template <typename T> class InstalledOwner
{
public:
    InstalledOwner() = default;
    explicit InstalledOwner(std::unique_ptr<T> object)
        : m_object(std::move(object))
    {
        Installed<T>::set(m_object.get());
    }
    InstalledOwner(InstalledOwner &&) noexcept = default;
    InstalledOwner &operator=(InstalledOwner &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = std::move(other.m_object);
        }
        return *this;
    }
    InstalledOwner(const InstalledOwner &) = delete;
    InstalledOwner &operator=(const InstalledOwner &) = delete;
    ~InstalledOwner() { reset(); }

    void reset()
    {
        if (m_object && Installed<T>::current() == m_object.get())
            Installed<T>::set(nullptr);
        m_object.reset();
    }
    [[nodiscard]] T *get() const { return m_object.get(); }
    T *operator->() const { return m_object.get(); }
    T &operator*() const { return *m_object; }
    explicit operator bool() const { return bool(m_object); }

private:
    std::unique_ptr<T> m_object;
};

// Installs a factory as the app's T: the object is made when first asked for and kept until the
// loader goes, which uninstalls both (for what only some runs need, or only later).
template <typename T> class InstalledLoader
{
public:
    InstalledLoader() = default;
    explicit InstalledLoader(std::function<std::unique_ptr<T>()> make)
        : m_slot(std::make_unique<Slot>())
    {
        m_slot->make = std::move(make);
        Slot *slot = m_slot.get();
        Installed<T>::setLoader([slot] {
            slot->object = slot->make();
            return slot->object.get();
        });
    }
    InstalledLoader(InstalledLoader &&) noexcept = default;
    InstalledLoader &operator=(InstalledLoader &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_slot = std::move(other.m_slot);
        }
        return *this;
    }
    InstalledLoader(const InstalledLoader &) = delete;
    InstalledLoader &operator=(const InstalledLoader &) = delete;
    ~InstalledLoader() { reset(); }

    void reset()
    {
        if (!m_slot)
            return;
        if (m_slot->object) {
            if (Installed<T>::current() == m_slot->object.get())
                Installed<T>::set(nullptr);
        } else {
            // Never asked for: the factory is still the installed loader.
            Installed<T>::setLoader({});
        }
        m_slot.reset();
    }
    // The object once it was made; null before.
    [[nodiscard]] T *made() const { return m_slot ? m_slot->object.get() : nullptr; }

private:
    struct Slot
    {
        std::function<std::unique_ptr<T>()> make;
        std::unique_ptr<T> object;
    };
    std::unique_ptr<Slot> m_slot;
};

// Installs an object owned elsewhere for the scope's lifetime, then puts back the one before
// (tests, and the root for objects that own themselves).
template <typename T> class InstallScope
{
public:
    explicit InstallScope(T &object)
        : m_object(&object)
        , m_previous(Installed<T>::set(&object))
    { }
    InstallScope(const InstallScope &) = delete;
    InstallScope &operator=(const InstallScope &) = delete;
    ~InstallScope()
    {
        if (Installed<T>::current() == m_object)
            Installed<T>::set(m_previous);
    }

private:
    T *m_object;
    T *m_previous;
};
