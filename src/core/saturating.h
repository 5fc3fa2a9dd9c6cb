#pragma once

#include <QtGlobal>

#include <limits>

// Counts read from files the user or another program writes can be anything a 64-bit integer
// holds: sums and differences stop at its limits instead of wrapping.
namespace Saturating {

[[nodiscard]] constexpr qint64 add(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

[[nodiscard]] constexpr qint64 sub(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

template <typename... T> [[nodiscard]] constexpr qint64 sum(qint64 first, T... rest)
{
    ((first = add(first, qint64(rest))), ...);
    return first;
}

} // namespace Saturating
