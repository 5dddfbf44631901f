#pragma once

#include "engine/audio/SpeakerDescription.h"

#include <memory>
#include <vector>

namespace vexo::audio
{
/** One side (input or output) of a processor: the type of every channel, a speaker description per
    channel and the sample rate. A value: copies share the (immutable) speaker descriptions. */
class ChannelLayout
{
public:
    ChannelLayout() = default;

    int getNumChannels() const noexcept { return static_cast<int> (channelTypes.size()); }

    /** Resizes to n channels (existing types kept, new ones undefined), gives the usual speaker
        arrangement for 1 to 16 channels, and rebuilds the speaker descriptions. A negative count
        counts as 0. */
    void setNumChannels (int numChannels);

    /** Sets one channel's type and its speaker description. Throws std::out_of_range for an index
        outside the channel count. */
    void setChannelType (int index, int type);

    /** Rebuilds one speaker description per channel from the channel types. */
    void updateSpeakers();

    /** Different sample rates (a NaN rate is different from everything) or different type lists;
        speaker descriptions are not compared. */
    bool operator!= (const ChannelLayout& other) const noexcept;
    bool operator== (const ChannelLayout& other) const noexcept { return ! (*this != other); }

    std::vector<int> channelTypes;
    std::vector<std::shared_ptr<const SpeakerDescription>> speakers;
    double sampleRate = 0.0;
};
} // namespace vexo::audio
