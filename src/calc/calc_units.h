#pragma once

#include <QString>

// The units the calculator converts between. Each converts linearly to its dimension's
// base unit: base = value × coefficient + offset (the offset is non-zero for temperatures).
namespace CalcEngine {

enum class Dimension { length, mass, temperature, volume, speed, area, duration, storage, energy };

struct Unit
{
    Dimension dimension;
    const char16_t *symbol; // the short form shown in results
    double coefficient;
    double offset = 0;
};

// The unit a word names, after dropping blanks and dots ("sq ft", "fl. oz."); null if none.
[[nodiscard]] const Unit *unitFor(const QString &word);

} // namespace CalcEngine
