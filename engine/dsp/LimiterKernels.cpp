#include "engine/dsp/LimiterKernels.h"

#include "engine/dsp/CloneTargets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

// The limiter's per-sample loops, apart from the classes so that they can be built as processor
// clones (which sanitizer builds must leave uninstrumented).

namespace vexo::audio::kernels
{
namespace
{
// Up to four channels run side by side, one per lane. Each sample depends on the one before, so a
// channel's time per sample is the latency of that chain; lanes share it, and the selects below are
// free of branches, whose outcome follows the audio and would be mispredicted.
typedef float Lanes __attribute__ ((vector_size (16)));
constexpr int numLanes = GainComputerLanes::count;
constexpr int chunkLength = 64;

struct LaneConstants
{
    Lanes floor, one, attack, keepAttack, release, mean, keepMean;
};

struct LaneState
{
    Lanes follower, meanValue, gain, releaseInUse;
};

Lanes splat (float value) noexcept
{
    return Lanes { value, value, value, value };
}

template <bool automatic>
VEXO_INLINE_INTO_CLONES void runLanes (const Lanes* levels, Lanes* gains, int n, LaneState& state,
                                       const LaneConstants& k) noexcept
{
    Lanes follower = state.follower, meanValue = state.meanValue, gain = state.gain, release = state.releaseInUse;
    for (int i = 0; i < n; ++i)
    {
        const Lanes level = levels[i];
        const Lanes x = level > k.floor ? level : k.floor; // NaN compares false: the floor
        if constexpr (automatic)
        {
            meanValue = k.keepMean * meanValue + k.mean * x;
            // max (follower / mean, 1) × release matters only when the ratio is above 1, and the
            // mean does not depend on the follower: dividing the release by it keeps the division
            // out of the chain from one sample to the next.
            const auto speedsUp = follower > meanValue;
            const Lanes boosted = follower * (k.release / meanValue);
            const Lanes fastRelease = boosted < k.one ? boosted : k.one;
            // follower + (x − follower) × c is follower × (1 − c) + x × c with one step less. The
            // attack and the kept release are ready early; only the sped-up release waits for the
            // product above, and one select after it picks the result.
            const Lanes step = x - follower;
            const Lanes early = x > follower ? follower + step * k.attack : follower + step * release;
            const Lanes sped = follower + step * fastRelease;
            release = speedsUp ? fastRelease : release;
            follower = (speedsUp & (x <= follower)) ? sped : early;
        }
        const Lanes target = k.one / (x > k.one ? x : k.one);
        gain = gain > target ? gain * k.keepAttack + target * k.attack : gain * (k.one - release) + target * release;
        gains[i] = gain;
    }
    state = { follower, meanValue, gain, release };
}

VEXO_X86_64_V3_CLONES void runAutoReleaseLanes (const Lanes* levels, Lanes* gains, int n, LaneState& state,
                                           const LaneConstants& k) noexcept
{
    runLanes<true> (levels, gains, n, state, k);
}

VEXO_X86_64_V3_CLONES void runPlainLanes (const Lanes* levels, Lanes* gains, int n, LaneState& state,
                                     const LaneConstants& k) noexcept
{
    runLanes<false> (levels, gains, n, state, k);
}

/** Four samples of up to four channels at a time become four vectors of one sample each. */
void interleave (const float* const sources[numLanes], int count, Lanes* lanes) noexcept
{
    int i = 0;
#if defined(__SSE__)
    for (; i + 4 <= count; i += 4)
    {
        __m128 a = _mm_loadu_ps (sources[0] + i), b = _mm_loadu_ps (sources[1] + i);
        __m128 c = _mm_loadu_ps (sources[2] + i), d = _mm_loadu_ps (sources[3] + i);
        _MM_TRANSPOSE4_PS (a, b, c, d);
        lanes[i] = a;
        lanes[i + 1] = b;
        lanes[i + 2] = c;
        lanes[i + 3] = d;
    }
#endif
    for (; i < count; ++i)
        lanes[i] = Lanes { sources[0][i], sources[1][i], sources[2][i], sources[3][i] };
}

void deinterleave (const Lanes* lanes, int count, float* const destinations[numLanes]) noexcept
{
    int i = 0;
#if defined(__SSE__)
    for (; i + 4 <= count; i += 4)
    {
        __m128 a = lanes[i], b = lanes[i + 1], c = lanes[i + 2], d = lanes[i + 3];
        _MM_TRANSPOSE4_PS (a, b, c, d);
        _mm_storeu_ps (destinations[0] + i, a);
        _mm_storeu_ps (destinations[1] + i, b);
        _mm_storeu_ps (destinations[2] + i, c);
        _mm_storeu_ps (destinations[3] + i, d);
    }
#endif
    for (; i < count; ++i)
        for (int lane = 0; lane < numLanes; ++lane)
            destinations[lane][i] = lanes[i][lane];
}
} // namespace

void computeGainLanes (const float* const levels[], float* const gains[], int width, int numSamples,
                       GainComputerLanes& lanes, const GainComputerConstants& constants, bool autoRelease) noexcept
{
    const LaneConstants k { splat (constants.floor),     splat (1.0f),          splat (constants.attack),
                            splat (1.0f - constants.attack), splat (constants.release), splat (constants.mean),
                            splat (1.0f - constants.mean) };
    LaneState state { splat (1.0f), splat (0.1f), splat (1.0f), splat (constants.release) };
    for (int lane = 0; lane < width; ++lane)
    {
        state.follower[lane] = lanes.follower[lane];
        state.meanValue[lane] = lanes.meanValue[lane];
        state.gain[lane] = lanes.gain[lane];
        state.releaseInUse[lane] = lanes.releaseInUse[lane];
    }

    alignas (16) Lanes levelLanes[chunkLength];
    alignas (16) Lanes gainLanes[chunkLength];
    static const float silence[chunkLength] = {}; // the level of an idle lane
    float unused[chunkLength];

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int count = std::min (chunkLength, numSamples - start);
        const float* sources[numLanes];
        float* destinations[numLanes];
        for (int lane = 0; lane < numLanes; ++lane)
        {
            sources[lane] = lane < width ? levels[lane] + start : silence;
            destinations[lane] = lane < width ? gains[lane] + start : unused;
        }
        interleave (sources, count, levelLanes);
        if (autoRelease)
            runAutoReleaseLanes (levelLanes, gainLanes, count, state, k);
        else
            runPlainLanes (levelLanes, gainLanes, count, state, k);
        deinterleave (gainLanes, count, destinations);
    }

    for (int lane = 0; lane < width; ++lane)
    {
        lanes.follower[lane] = state.follower[lane];
        lanes.meanValue[lane] = state.meanValue[lane];
        lanes.gain[lane] = state.gain[lane];
        lanes.releaseInUse[lane] = state.releaseInUse[lane];
    }
}

VEXO_AVX2_CLONES void finiteMagnitude (const float* source, float* destination, int n) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i)
    {
        const float magnitude = std::fabs (source[i]);
        destination[i] = magnitude <= largest ? magnitude : 0.0f;
    }
}

VEXO_AVX2_CLONES void finiteGain (const float* source, float gain, float* destination, int n) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i)
    {
        const float value = source[i] * gain;
        destination[i] = std::fabs (value) <= largest ? value : 0.0f;
    }
}

VEXO_AVX2_CLONES bool allFinite (const float* samples, int n) noexcept
{
    // Counted rather than left at the first one, so that the loop vectorises.
    constexpr float largest = std::numeric_limits<float>::max();
    int nonFinite = 0;
    for (int i = 0; i < n; ++i)
        nonFinite += std::fabs (samples[i]) <= largest ? 0 : 1;
    return nonFinite == 0;
}

VEXO_AVX2_CLONES void finiteGainAndMagnitude (const float* source, float gain, float* destination, float* magnitude,
                                              int n) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i)
    {
        const float value = source[i] * gain;
        const bool finite = std::fabs (value) <= largest;
        destination[i] = finite ? value : 0.0f;
        magnitude[i] = finite ? std::fabs (value) : 0.0f;
    }
}

VEXO_AVX2_CLONES void fullScaleGain (const float* level, const float* compressorGain, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // The same as 1 / max (remaining, 1) for the non-negative finite values met here, in a
        // form the compiler vectorises (the division comes before the comparison).
        const float remaining = level[i] * compressorGain[i];
        destination[i] = std::min (1.0f / remaining, 1.0f);
    }
}

VEXO_AVX2_CLONES void limit (const float* gain, const float* delayed, float outputGain, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float value = gain[i] * delayed[i];
        const float clipped = std::min (std::max (value, -1.0f), 1.0f);
        destination[i] = (value == value ? clipped : 0.0f) * outputGain;
    }
}

VEXO_AVX2_CLONES void keepSmaller (const float* row, float* smallest, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        smallest[i] = row[i] < smallest[i] ? row[i] : smallest[i];
}

VEXO_AVX2_CLONES void moveTowards (const float* target, float w, float* row, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        row[i] = (1.0f - w) * row[i] + w * target[i];
}
} // namespace vexo::audio::kernels
