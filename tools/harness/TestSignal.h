#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexo::harness
{
/** The rate at which the commands that show the editor play the test signal through the module. */
constexpr double liveSampleRate = 48000.0;

/** A programme-like signal (stereo unless told) that stays loud and peaks at peakDecibels over full scale: a low
    tone and a mid tone, decaying bursts every quarter second, and a different phase per channel. */
juce::AudioBuffer<float> makeHotTestSignal (double sampleRate, double seconds, float peakDecibels,
                                            int numChannels = 2);
} // namespace vexo::harness
