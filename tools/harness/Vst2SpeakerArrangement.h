#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexo::harness
{
/** Offers a VST2 plug-in an input and an output channel set the way a VST2 host does (effSetSpeakerArrangement)
    and returns whether it took them. */
bool offerVst2SpeakerArrangement (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& input,
                                  const juce::AudioChannelSet& output);
} // namespace vexo::harness
