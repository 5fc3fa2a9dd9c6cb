#pragma once

#include <concepts>
#include <cstdlib>
#include <memory>
#include <utility>

// Owns one object and is never empty: it is made from an object that exists (an empty pointer
// ends the program at once, where it was handed over), so whoever holds it uses the object
// without asking whether it is there. Moving it hands the object on; what it was moved from is
// not used again.
template <typename T> class Owned final
{
public:
    template <typename U>
    requires std::derived_from<U, T> Owned(std::unique_ptr<U> object)
        : m_object(std::move(object))
    {
        if (!m_object)
            std::abort();
    }
    Owned(Owned &&) noexcept = default;
    Owned &operator=(Owned &&) noexcept = default;
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned() = default;

    [[nodiscard]] T &operator*() const { return *m_object; }
    [[nodiscard]] T *operator->() const { return m_object.get(); }
    [[nodiscard]] T *get() const { return m_object.get(); }

private:
    std::unique_ptr<T> m_object;
};
