#include "engine/dsp/SignalRecycler.h"

namespace vexo::audio
{
Signal<float>& SignalRecycler::next (int numChannels, int numSamples)
{
    // Oldest first: those are the likeliest to have been let go.
    for (int age = 1; age <= capacity; ++age)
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
