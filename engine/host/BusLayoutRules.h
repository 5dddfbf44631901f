#pragma once

#include "engine/host/HostQuirks.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexo
{
/** Which host bus layouts the adapter accepts for its processor. */
struct BusLayoutRules
{
    int maxNumInputBuses = 1;
    int maxNumOutputBuses = 1;
    int maxNumChannelsPerBus = 64;
    bool allowAmbisonicLayouts = true;
    bool supportsDifferentInputOutputLayouts = false;

    /** True when layout passes every rule, the host's quirks included. */
    bool isSupported (const juce::AudioProcessor::BusesLayout& layout, const HostQuirks& host) const;

    /** The processor's channel-type code of one host channel type; 0 for types without a code
        (undefined, second LFE, ambisonic, discrete and the rest). */
    static int toChannelTypeCode (juce::AudioChannelSet::ChannelType type) noexcept;
};
} // namespace vexo
