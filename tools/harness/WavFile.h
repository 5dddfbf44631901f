#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace vexo::harness
{
/** What a WAV file holds, read whole. */
struct WavContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    /** The speaker layout the file names, or the usual one for its channel count. */
    juce::AudioChannelSet channels;
};

/** Reads a whole WAV file; false with the reason in error (missing, unreadable, not WAV, too long). */
bool readWavFile (const juce::File& file, WavContents& contents, juce::String& error);

/** Writes 32-bit float WAV, so levels above full scale survive for measuring. A speaker layout of the same
    channel count is recorded in the file. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error, const juce::AudioChannelSet& channels = {});

/** The largest sample magnitude over all channels. */
float peakMagnitude (const juce::AudioBuffer<float>& samples);
} // namespace vexo::harness
