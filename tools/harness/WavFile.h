#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace vexo::harness
{
/** Reads a whole WAV file; false with the reason in error. */
bool readWavFile (const juce::File& file, juce::AudioBuffer<float>& samples, double& sampleRate, juce::String& error);

/** Writes 32-bit float WAV, so levels above full scale survive for measuring. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error);

/** The largest sample magnitude over all channels. */
float peakMagnitude (const juce::AudioBuffer<float>& samples);
} // namespace vexo::harness
