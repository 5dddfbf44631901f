#include "engine/dsp/LimiterGainComputer.h"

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

    const float floor = decibelsToGain (-196.0f);
    const Coefficients k = makeCoefficients (settings);
    const float attack = k.attack, release = k.release, mean = k.mean;

    // The release in use carries over from sample to sample and from channel to channel within one
    // call; each call starts again from the plain release.
    float releaseInUse = release;

    for (int c = 0; c < level.numChannels; ++c)
    {
        const float* in = level.getReadPointer (c);
        float* out = gain.getWritePointer (c);
        const auto ch = static_cast<size_t> (c);
        float follower = peakFollower[ch];
        float meanValue = meanLevel[ch];
        float state = gainState[ch];

        if (settings.autoRelease)
        {
            for (int i = 0; i < level.numSamples; ++i)
            {
                const float x = in[i] > floor ? in[i] : floor; // NaN counts as the floor
                meanValue = (1.0f - mean) * meanValue + mean * x;
                const float ratio = std::max (follower / meanValue, 1.0f);
                if (ratio > 1.0f)
                    releaseInUse = std::min (ratio * release, 1.0f);
                follower = x > follower ? follower * (1.0f - attack) + x * attack
                                        : follower * (1.0f - releaseInUse) + x * releaseInUse;

                const float target = 1.0f / std::max (1.0f, x);
                state = state > target ? state * (1.0f - attack) + target * attack
                                       : state * (1.0f - releaseInUse) + target * releaseInUse;
                out[i] = state;
            }
        }
        else
        {
            for (int i = 0; i < level.numSamples; ++i)
            {
                const float x = in[i] > floor ? in[i] : floor;
                const float target = 1.0f / std::max (1.0f, x);
                state = state > target ? state * (1.0f - attack) + target * attack
                                       : state * (1.0f - release) + target * release;
                out[i] = state;
            }
        }

        peakFollower[ch] = follower;
        meanLevel[ch] = meanValue;
        gainState[ch] = state;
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

    // The minimum is formed in channel 0's row first when it can be: each channel then moves towards it.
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
        {
            const float* row = gain.getReadPointer (c);
            for (int i = 0; i < n; ++i)
                first[i] = std::min (first[i], row[i]);
        }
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
        {
            const float* row = gain.getReadPointer (c) + start;
            for (int i = 0; i < count; ++i)
                minimum[i] = std::min (minimum[i], row[i]);
        }
        for (int c = 0; c < numChannels; ++c)
        {
            float* row = gain.getWritePointer (c) + start;
            for (int i = 0; i < count; ++i)
                row[i] = (1.0f - w) * row[i] + w * minimum[i];
        }
    }
}
} // namespace vexo::audio
