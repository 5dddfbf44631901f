#pragma once

namespace vexo::audio::kernels
{
/** The gain computer's state for up to four channels that run side by side, one per lane. */
struct GainComputerLanes
{
    static constexpr int count = 4;
    float follower[count];
    float meanValue[count];
    float gain[count];
    float releaseInUse[count];
};

/** The gain computer's coefficients for one call. */
struct GainComputerConstants
{
    float floor, attack, release, mean;
};

/** The limiter's "compressor" stage (see LimiterGainComputer) for width ≤ 4 channels side by side:
    levels[c] and gains[c] are the rows of lane c, numSamples each; lanes at width and above are
    idle. Each lane runs its own chain; releaseInUse carries on in every lane separately. */
void computeGainLanes (const float* const levels[], float* const gains[], int width, int numSamples,
                       GainComputerLanes& state, const GainComputerConstants& constants, bool autoRelease) noexcept;

/** |x| with anything not finite counted as silence. */
void finiteMagnitude (const float* source, float* destination, int n) noexcept;

/** source × gain with anything not finite afterwards (NaN, infinity, overflow) counted as silence. */
void finiteGain (const float* source, float gain, float* destination, int n) noexcept;

/** True when no sample is NaN or infinite. */
bool allFinite (const float* samples, int n) noexcept;

/** finiteGain, and the magnitude of its result. */
void finiteGainAndMagnitude (const float* source, float gain, float* destination, float* magnitude, int n) noexcept;

/** 1 / max (level × compressor gain, 1) for non-negative finite levels and gains. */
void fullScaleGain (const float* level, const float* compressorGain, float* destination, int n) noexcept;

/** gain × delayed clipped to [−1, 1], NaN as 0, then × outputGain. */
void limit (const float* gain, const float* delayed, float outputGain, float* destination, int n) noexcept;

/** smallest = min (row, smallest), sample by sample. */
void keepSmaller (const float* row, float* smallest, int n) noexcept;

/** row = (1 − w) × row + w × target, sample by sample. */
void moveTowards (const float* target, float w, float* row, int n) noexcept;
} // namespace vexo::audio::kernels
