#pragma once

#include <cstdint>

namespace vexo::audio
{
/** Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3. */
int64_t roundHalfAwayFromZero (double x) noexcept;

/** 10^(dB / 20); the exponent is formed in single precision, the power in double. */
float decibelsToGain (float decibels) noexcept;

/** 20·log10(gain), never below floorDb; zero and negative gains give the floor. */
float gainToDecibels (float gain, float floorDb) noexcept;

/** 20·log10(gain) with no floor: 0 gives minus infinity, a negative gain NaN. */
float gainToDecibelsRaw (float gain) noexcept;

/** The smallest power of two not below n; 1 for n <= 1. */
int nextPowerOfTwo (int n) noexcept;

/** The power of two closest to n; a tie goes to the lower one. */
int nearestPowerOfTwo (int n) noexcept;

/** floor(log2 n) for n >= 1; 0 for n <= 1. */
int integerLog2 (int n) noexcept;
} // namespace vexo::audio
