#pragma once

#include <cstddef>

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

/** gain × delayed clipped to [−1, 1], NaN as 0, then × outputGain. */
void limit (const float* gain, const float* delayed, float outputGain, float* destination, int n) noexcept;

/** Rows of a signal: row c starts at first + c × stride. */
template <typename Sample>
struct Rows
{
    Sample* first;
    std::ptrdiff_t stride;

    Sample* row (int c) const noexcept { return first + c * stride; }
};

/** The limiter's two gain stages after the compressor, in one pass over numChannels rows of n samples: the
    compressor gain is linked across the channels by compressorLink percent (in place), and gain becomes it
    times the gain that brings what it leaves of each level down to full scale, 1 / max (level × gain, 1),
    linked by peakLink percent. Linking by p moves each channel p % of the way to the smallest gain of all
    channels at that sample: 0 leaves it, 100 or more or NaN makes it the smallest. The same operations in the
    same order as the stages one after the other (LimiterGainComputer::linkChannelsInPlace on the compressor
    gain, 1 / max, linkChannelsInPlace on that, the product): the same results. Levels and gains non-negative
    and finite; gain's rows apart from the others. */
void combineGains (Rows<const float> level, Rows<float> compressorGain, Rows<float> gain, int numChannels, int n,
                   float compressorLink, float peakLink) noexcept;

/** smallest = min (row, smallest), sample by sample. */
void keepSmaller (const float* row, float* smallest, int n) noexcept;

/** row = (1 − w) × row + w × target, sample by sample. */
void moveTowards (const float* target, float w, float* row, int n) noexcept;
} // namespace vexo::audio::kernels
