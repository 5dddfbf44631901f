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

namespace
{
struct ChannelState
{
    float follower, meanValue, gain;
};

struct Constants
{
    float floor, attack, release, mean;
};

/** One sample of the auto-release stage; releaseInUse carries over to the next sample. */
inline float autoReleaseStep (float level, ChannelState& s, float& releaseInUse, const Constants& k) noexcept
{
    const float x = level > k.floor ? level : k.floor; // NaN counts as the floor
    s.meanValue = (1.0f - k.mean) * s.meanValue + k.mean * x;
    const float ratio = std::max (s.follower / s.meanValue, 1.0f);
    if (ratio > 1.0f)
        releaseInUse = std::min (ratio * k.release, 1.0f);
    s.follower = x > s.follower ? s.follower * (1.0f - k.attack) + x * k.attack
                                : s.follower * (1.0f - releaseInUse) + x * releaseInUse;

    const float target = 1.0f / std::max (1.0f, x);
    s.gain = s.gain > target ? s.gain * (1.0f - k.attack) + target * k.attack
                             : s.gain * (1.0f - releaseInUse) + target * releaseInUse;
    return s.gain;
}

inline float plainStep (float level, ChannelState& s, const Constants& k) noexcept
{
    const float x = level > k.floor ? level : k.floor;
    const float target = 1.0f / std::max (1.0f, x);
    s.gain = s.gain > target ? s.gain * (1.0f - k.attack) + target * k.attack
                             : s.gain * (1.0f - k.release) + target * k.release;
    return s.gain;
}

/** True when the first auto-release sample of a channel sets the release in use itself, so the
    value carried in from the previous channel cannot matter to it. */
bool firstStepSetsRelease (float firstLevel, const ChannelState& s, const Constants& k) noexcept
{
    ChannelState probe = s;
    float releaseInUse = -1.0f;
    autoReleaseStep (firstLevel, probe, releaseInUse, k);
    return releaseInUse >= 0.0f;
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
    const Constants k { decibelsToGain (-196.0f), coefficients.attack, coefficients.release, coefficients.mean };
    const int n = level.numSamples;
    const bool automatic = settings.autoRelease;

    // The release in use carries over from sample to sample and from channel to channel within one
    // call; each call starts again from the plain release.
    float releaseInUse = k.release;

    // Each sample depends on the one before, so the time per sample is the latency of that chain.
    // Two channels run side by side wherever that gives the same result: always without
    // auto-release, and with it when the second channel's first sample sets its own release.
    for (int c = 0; c < level.numChannels;)
    {
        const auto first = static_cast<size_t> (c);
        ChannelState a { peakFollower[first], meanLevel[first], gainState[first] };
        const float* inA = level.getReadPointer (c);
        float* outA = gain.getWritePointer (c);

        const bool paired = c + 1 < level.numChannels
                            && (! automatic
                                || firstStepSetsRelease (level.getReadPointer (c + 1)[0],
                                                         { peakFollower[first + 1], meanLevel[first + 1], gainState[first + 1] }, k));
        if (paired)
        {
            const auto second = first + 1;
            ChannelState b { peakFollower[second], meanLevel[second], gainState[second] };
            const float* inB = level.getReadPointer (c + 1);
            float* outB = gain.getWritePointer (c + 1);
            if (automatic)
            {
                float releaseB = k.release; // replaced by its first sample
                for (int i = 0; i < n; ++i)
                {
                    outA[i] = autoReleaseStep (inA[i], a, releaseInUse, k);
                    outB[i] = autoReleaseStep (inB[i], b, releaseB, k);
                }
                releaseInUse = releaseB;
            }
            else
            {
                for (int i = 0; i < n; ++i)
                {
                    outA[i] = plainStep (inA[i], a, k);
                    outB[i] = plainStep (inB[i], b, k);
                }
            }
            peakFollower[second] = b.follower;
            meanLevel[second] = b.meanValue;
            gainState[second] = b.gain;
        }
        else if (automatic)
        {
            for (int i = 0; i < n; ++i)
                outA[i] = autoReleaseStep (inA[i], a, releaseInUse, k);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                outA[i] = plainStep (inA[i], a, k);
        }

        peakFollower[first] = a.follower;
        meanLevel[first] = a.meanValue;
        gainState[first] = a.gain;
        c += paired ? 2 : 1;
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
        {
            const float* row = gain.getReadPointer (c);
            for (int i = 0; i < n; ++i)
                first[i] = row[i] < first[i] ? row[i] : first[i];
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
                minimum[i] = row[i] < minimum[i] ? row[i] : minimum[i];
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
