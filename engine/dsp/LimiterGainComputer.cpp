#include "engine/dsp/LimiterGainComputer.h"

#include "engine/dsp/LimiterKernels.h"
#include "engine/dsp/LimiterScratch.h"
#include "engine/dsp/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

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

const LimiterGainComputer::Coefficients& LimiterGainComputer::coefficientsFor (const Settings& settings) noexcept
{
    if (settings.attackMs != coefficientSettings.attackMs || settings.releaseMs != coefficientSettings.releaseMs
        || settings.operatingRate != coefficientSettings.operatingRate)
    {
        coefficientSettings = settings;
        cachedCoefficients = makeCoefficients (settings);
    }
    return cachedCoefficients;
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
/** True when, with auto-release, channel c's first sample certainly sets the release in use itself,
    so the value carried in from the channel before cannot matter and the two may share a run. The
    margin keeps rounding from deciding. */
bool setsOwnReleaseAtOnce (const LimiterGainComputer& state, size_t c, float firstLevel,
                           const kernels::GainComputerConstants& k) noexcept
{
    const float x = firstLevel > k.floor ? firstLevel : k.floor;
    const float meanValue = (1.0f - k.mean) * state.meanLevel[c] + k.mean * x;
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

    const Coefficients& coefficients = coefficientsFor (settings);
    static const float floor = decibelsToGain (-196.0f);
    const kernels::GainComputerConstants k { floor, coefficients.attack, coefficients.release,
                                             coefficients.mean };
    const int numChannels = level.numChannels;
    const bool automatic = settings.autoRelease;
    constexpr int numLanes = kernels::GainComputerLanes::count;

    // The release in use carries over from sample to sample and from channel to channel within one
    // call; each call starts again from the plain release.
    float releaseInUse = coefficients.release;

    // Channels run side by side, as each one's samples form a chain of dependent steps. A channel
    // joins the run of the ones before it when the release they hand on cannot affect it.
    for (int first = 0; first < numChannels;)
    {
        int width = 1;
        while (width < numLanes && first + width < numChannels
               && (! automatic || setsOwnReleaseAtOnce (*this, static_cast<size_t> (first + width),
                                                        level.getReadPointer (first + width)[0], k)))
            ++width;

        kernels::GainComputerLanes lanes {};
        const float* levels[numLanes] = {};
        float* gains[numLanes] = {};
        for (int lane = 0; lane < width; ++lane)
        {
            const auto c = static_cast<size_t> (first + lane);
            lanes.follower[lane] = peakFollower[c];
            lanes.meanValue[lane] = meanLevel[c];
            lanes.gain[lane] = gainState[c];
            lanes.releaseInUse[lane] = releaseInUse;
            levels[lane] = level.getReadPointer (first + lane);
            gains[lane] = gain.getWritePointer (first + lane);
        }

        kernels::computeGainLanes (levels, gains, width, level.numSamples, lanes, k, automatic);

        for (int lane = 0; lane < width; ++lane)
        {
            const auto c = static_cast<size_t> (first + lane);
            peakFollower[c] = lanes.follower[lane];
            meanLevel[c] = lanes.meanValue[lane];
            gainState[c] = lanes.gain[lane];
        }
        releaseInUse = lanes.releaseInUse[width - 1];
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
            kernels::keepSmaller (gain.getReadPointer (c), first, n);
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
            kernels::keepSmaller (gain.getReadPointer (c) + start, minimum, count);
        for (int c = 0; c < numChannels; ++c)
            kernels::moveTowards (minimum, w, gain.getWritePointer (c) + start, count);
    }
}
} // namespace vexo::audio
