#pragma once

#include "engine/audio/ChannelLayout.h"

namespace vexo::test
{
/** The usual speaker layout of numChannels channels at this rate. */
inline audio::ChannelLayout makeLayout (int numChannels, double sampleRate)
{
    audio::ChannelLayout layout;
    layout.setNumChannels (numChannels);
    layout.sampleRate = sampleRate;
    return layout;
}
} // namespace vexo::test
