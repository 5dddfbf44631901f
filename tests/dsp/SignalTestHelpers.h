#pragma once

#include "engine/audio/Signal.h"

#include <vector>

namespace vexo::audio::test
{
/** A float signal holding the given channels (all of the first channel's length). */
inline Signal<float> makeSignal (const std::vector<std::vector<float>>& channels)
{
    Signal<float> signal (static_cast<int> (channels.size()), static_cast<int> (channels.front().size()));
    for (size_t channel = 0; channel < channels.size(); ++channel)
        for (size_t i = 0; i < channels[channel].size(); ++i)
            signal.getWritePointer (static_cast<int> (channel))[i] = channels[channel][i];
    return signal;
}

/** The samples of one channel of the signal's shape. */
inline std::vector<float> samplesOf (const Signal<float>& signal, int channel = 0)
{
    const float* samples = signal.getReadPointer (channel);
    return { samples, samples + signal.numSamples };
}
} // namespace vexo::audio::test
