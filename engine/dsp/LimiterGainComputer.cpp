#include "engine/dsp/LimiterGainComputer.h"

#include "engine/dsp/CloneTargets.h"
#include "engine/dsp/LimiterScratch.h"
#include "engine/dsp/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif

namespace vexo::audio
{
namespace
{
float oneOverDecade (double timeMs, double rate) noexcept
{
    // Reaches 90 % of a step in the given time.
    return static_cast<float> (1.0 - std::pow (10.0, -1.0 / (timeMs * 0.001 * rate)));
}
} // namespace

LimiterGainComputer::Coefficients LimiterGainComputer::makeCoefficients (const Settings& settings) noexcept
{
    Coefficients coefficients;
    coefficients.attack = oneOverDecade (settings.attackMs, settings.operatingRate);
    coefficients.release = oneOverDecade (settings.releaseMs, settings.operatingRate);
    coefficients.mean = oneOverDecade (200.0, settings.operatingRate);
    return coefficients;
}

void LimiterGainComputer::resetState (int numChannels)
{
    const auto count = static_cast<size_t> (std::max (numChannels, 0));
    peakFollower.assign (count, 1.0f);
    meanLevel.assign (count, 0.1f);
    gainState.assign (count, 1.0f);
}

Signal<float> LimiterGainComputer::computeGain (const Signal<float>& level, const Settings& settings)
{
    Signal<float> gain;
    computeGain (level, gain, settings);
    return gain;
}

namespace
{
// Up to four channels run side by side, one per lane. Each sample depends on the one before, so a
// channel's time per sample is the latency of that chain; lanes share it, and the selects below are
// free of branches, whose outcome follows the audio and would be mispredicted.
typedef float Lanes __attribute__ ((vector_size (16)));
constexpr int numLanes = 4;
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

/** smallest = min (row, smallest), sample by sample. */
VEXO_AVX2_CLONES void keepSmaller (const float* row, float* smallest, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        smallest[i] = row[i] < smallest[i] ? row[i] : smallest[i];
}

/** row = (1 − w) × row + w × target, sample by sample. */
VEXO_AVX2_CLONES void moveTowards (const float* target, float w, float* row, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        row[i] = (1.0f - w) * row[i] + w * target[i];
}

/** True when, with auto-release, channel c's first sample certainly sets the release in use itself,
    so the value carried in from the channel before cannot matter and the two may share a run. The
    margin keeps rounding from deciding. */
bool setsOwnReleaseAtOnce (const LimiterGainComputer& state, size_t c, float firstLevel, const LaneConstants& k) noexcept
{
    const float floor = k.floor[0];
    const float x = firstLevel > floor ? firstLevel : floor;
    const float meanValue = k.keepMean[0] * state.meanLevel[c] + k.mean[0] * x;
    return state.peakFollower[c] > meanValue * 1.0001f;
}
} // namespace

void LimiterGainComputer::computeGain (const Signal<float>& level, Signal<float>& gain, const Settings& settings)
{
    if (level.isEmpty())
    {
        gain = Signal<float>();
        return;
    }
    if (static_cast<size_t> (level.numChannels) > gainState.size())
        throw std::invalid_argument ("LimiterGainComputer: more level channels than gain state");

    prepareScratch (gain, level.numChannels, level.numSamples);

    const Coefficients coefficients = makeCoefficients (settings);
    const LaneConstants k { splat (decibelsToGain (-196.0f)),
                            splat (1.0f),
                            splat (coefficients.attack),
                            splat (1.0f - coefficients.attack),
                            splat (coefficients.release),
                            splat (coefficients.mean),
                            splat (1.0f - coefficients.mean) };
    const int n = level.numSamples;
    const int numChannels = level.numChannels;
    const bool automatic = settings.autoRelease;

    // The release in use carries over from sample to sample and from channel to channel within one
    // call; each call starts again from the plain release.
    float releaseInUse = coefficients.release;

    alignas (16) Lanes levels[chunkLength];
    alignas (16) Lanes gains[chunkLength];
    static const float silence[chunkLength] = {}; // the level of a lane no channel uses
    float unused[chunkLength];

    for (int first = 0; first < numChannels;)
    {
        // A channel joins the run of the ones before it when the release they hand on cannot
        // affect it.
        int width = 1;
        while (width < numLanes && first + width < numChannels
               && (! automatic || setsOwnReleaseAtOnce (*this, static_cast<size_t> (first + width),
                                                        level.getReadPointer (first + width)[0], k)))
            ++width;

        LaneState state { splat (1.0f), splat (0.1f), splat (1.0f), splat (releaseInUse) };
        for (int lane = 0; lane < width; ++lane)
        {
            const auto c = static_cast<size_t> (first + lane);
            state.follower[lane] = peakFollower[c];
            state.meanValue[lane] = meanLevel[c];
            state.gain[lane] = gainState[c];
        }

        for (int start = 0; start < n; start += chunkLength)
        {
            const int count = std::min (chunkLength, n - start);
            const float* sources[numLanes];
            float* destinations[numLanes];
            for (int lane = 0; lane < numLanes; ++lane)
            {
                sources[lane] = lane < width ? level.getReadPointer (first + lane) + start : silence;
                destinations[lane] = lane < width ? gain.getWritePointer (first + lane) + start : unused;
            }
            interleave (sources, count, levels);

            if (automatic)
                runAutoReleaseLanes (levels, gains, count, state, k);
            else
                runPlainLanes (levels, gains, count, state, k);

            deinterleave (gains, count, destinations);
        }

        for (int lane = 0; lane < width; ++lane)
        {
            const auto c = static_cast<size_t> (first + lane);
            peakFollower[c] = state.follower[lane];
            meanLevel[c] = state.meanValue[lane];
            gainState[c] = state.gain[lane];
        }
        releaseInUse = state.releaseInUse[width - 1];
        first += width;
    }
}

Signal<float> LimiterGainComputer::linkChannels (float linkPercent, const Signal<float>& gain)
{
    if (linkPercent == 0.0f || gain.isEmpty())
        return gain;
    Signal<float> result = gain;
    linkChannelsInPlace (linkPercent, result);
    return result;
}

void LimiterGainComputer::linkChannelsInPlace (float linkPercent, Signal<float>& gain)
{
    if (linkPercent == 0.0f || gain.isEmpty())
        return;

    const int n = gain.numSamples;
    const int numChannels = gain.numChannels;
    const bool full = ! (linkPercent < 100.0f); // NaN links fully
    const float w = linkPercent / 100.0f;

    // Full linking forms the minimum in channel 0's row and copies it; a partial one needs every
    // channel's own values, so the minimum goes to a small buffer instead.
    float* first = gain.getWritePointer (0);
    if (numChannels == 1)
    {
        if (! full)
            for (int i = 0; i < n; ++i)
                first[i] = (1.0f - w) * first[i] + w * first[i];
        return;
    }

    if (full)
    {
        for (int c = 1; c < numChannels; ++c)
            keepSmaller (gain.getReadPointer (c), first, n);
        for (int c = 1; c < numChannels; ++c)
            std::copy (first, first + n, gain.getWritePointer (c));
        return;
    }

    // Blend in chunks small enough to keep the minimum on the stack.
    constexpr int chunk = 256;
    float minimum[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        std::copy (first + start, first + start + count, minimum);
        for (int c = 1; c < numChannels; ++c)
            keepSmaller (gain.getReadPointer (c) + start, minimum, count);
        for (int c = 0; c < numChannels; ++c)
            moveTowards (minimum, w, gain.getWritePointer (c) + start, count);
    }
}
} // namespace vexo::audio
