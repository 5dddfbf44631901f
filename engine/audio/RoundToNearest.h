#pragma once

#include <cstdint>
#include <cstring>

namespace vexo::audio
{
/** Rounds to the nearest integer, halves to the even neighbour (0.5 gives 0, 1.5 and 2.5 give 2).
    Adding 1.5 * 2^52 leaves the integer in the low mantissa bits under the default rounding mode;
    values outside the int range wrap, NaN and infinities give 0, and nothing is undefined. */
inline int roundToNearest (float value) noexcept
{
    const double shifted = static_cast<double> (value) + 6755399441055744.0;
    uint64_t bits = 0;
    std::memcpy (&bits, &shifted, sizeof (bits));
    return static_cast<int> (static_cast<uint32_t> (bits));
}
} // namespace vexo::audio
