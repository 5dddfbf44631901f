#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace vexo::audio
{
/** Rounds to the nearest integer, halves to the even neighbour (0.5 gives 0, 1.5 and 2.5 give 2).
    Adding 1.5 * 2^52 leaves the integer in the low mantissa bits under the default rounding mode.
    Values beyond the int range (infinities included) saturate instead of wrapping, so an absurd
    value from a preset or host still lands at the near end of a parameter's range; NaN gives 0. */
inline int roundToNearest (float value) noexcept
{
    constexpr float twoToThe31 = 2147483648.0f;
    if (value >= twoToThe31)
        return std::numeric_limits<int>::max();
    if (value < -twoToThe31)
        return std::numeric_limits<int>::min();

    const double shifted = static_cast<double> (value) + 6755399441055744.0;
    std::uint64_t bits = 0;
    std::memcpy (&bits, &shifted, sizeof (bits));
    return static_cast<int> (static_cast<std::uint32_t> (bits));
}
} // namespace vexo::audio
