/*
 * Converts between decibels and gains, rounds, and finds powers of two, each function working on
 * its arguments alone.
 */
#include "engine/dsp/NumericHelpers.h"

#include <cmath>
#include <cstdlib>

namespace vexo::audio
{
int64_t roundHalfAwayFromZero (double x) noexcept
{
    return static_cast<int64_t> (x > 0.0 ? x + 0.5 : x - 0.5);
}

float decibelsToGain (float decibels) noexcept
{
    const float exponent = decibels / 20.0f;
    return static_cast<float> (std::pow (10.0, static_cast<double> (exponent)));
}

float gainToDecibels (float gain, float floorDb) noexcept
{
    // Negated so that NaN takes the floor too, as every comparison with NaN is false.
    if (! (gain > 0.0f))
        return floorDb;

    const auto decibels = static_cast<float> (20.0 * std::log10 (static_cast<double> (gain)));
    return decibels < floorDb ? floorDb : decibels;
}

float gainToDecibelsRaw (float gain) noexcept
{
    return static_cast<float> (20.0 * std::log10 (static_cast<double> (gain)));
}

int nextPowerOfTwo (int n) noexcept
{
    int power = 1;
    // Stops at 2^30, the largest power of two an int holds; one more shift would overflow, so a
    // larger n gets 2^30.
    while (power < n && power < (1 << 30))
        power <<= 1;
    return power;
}

int nearestPowerOfTwo (int n) noexcept
{
    const int upper = nextPowerOfTwo (n);
    const int lower = upper / 2;
    return std::abs (upper - n) < std::abs (lower - n) ? upper : lower;
}

int integerLog2 (int n) noexcept
{
    int halvings = 0;
    while (n > 1)
    {
        n >>= 1;
        ++halvings;
    }
    return halvings;
}
} // namespace vexo::audio
