#include "engine/dsp/SignalRecycler.h"

#include <algorithm>

namespace vexo::audio
{
void SignalRecycler::reserve (int numChannels, int numSamples)
{
    for (auto& signal : kept)
    {
        // One still held elsewhere keeps its place: next passes it over until it is let go.
        const bool largeEnough = signal.storage != nullptr && signal.storage->numChannels >= numChannels
                                 && signal.storage->numSamples >= numSamples;
        if (! largeEnough)
            signal = Signal<float> (std::max (numChannels, 0), std::max (numSamples, 0));
    }
}

Signal<float>& SignalRecycler::next (int numChannels, int numSamples)
{
    // The newest first, whose samples are still in the cache when its receiver let go at once; then the oldest,
    // the likeliest to have been let go by a receiver that keeps its block a while.
    for (int age = 0; age < capacity; ++age)
    {
        const int index = (newest + age) % capacity;
        Signal<float>& candidate = kept[static_cast<size_t> (index)];
        if (candidate.storage != nullptr && candidate.storage.use_count() == 1)
        {
            candidate.setSize (numChannels, numSamples);
            newest = index;
            return candidate;
        }
    }

    newest = (newest + 1) % capacity;
    Signal<float>& replaced = kept[static_cast<size_t> (newest)];
    replaced = Signal<float> (numChannels, numSamples);
    return replaced;
}
} // namespace vexo::audio
