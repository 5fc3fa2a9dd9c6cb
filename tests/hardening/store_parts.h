#pragma once

#include <memory>
#include <utility>
#include <vector>

// What a store under test is built over (its clock, its sources) and the store itself, made in
// order and freed last made first: the store goes before what it uses.
class StoreParts
{
public:
    StoreParts() = default;
    StoreParts(const StoreParts &) = delete;
    StoreParts &operator=(const StoreParts &) = delete;
    ~StoreParts()
    {
        while (!m_parts.empty())
            m_parts.pop_back();
    }

    template <typename T, typename... A> T *make(A &&...args)
    {
        auto p = std::make_shared<T>(std::forward<A>(args)...);
        m_parts.push_back(p);
        return p.get();
    }

private:
    std::vector<std::shared_ptr<void>> m_parts;
};
