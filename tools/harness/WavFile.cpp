#include "tools/harness/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>

namespace vexo::harness
{
bool readWavFile (const juce::File& file, WavContents& contents, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return false;
    }

    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        error = "not a WAV file: " + file.getFullPathName();
        return false;
    }
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0)
    {
        error = "a WAV file without channels or sample rate: " + file.getFullPathName();
        return false;
    }
    // Room is left for the latency flush after the signal.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
    {
        error = "too long to render in one piece: " + file.getFullPathName();
        return false;
    }

    const auto length = (int) reader->lengthInSamples;
    contents.samples.setSize ((int) reader->numChannels, length);
    if (! reader->read (&contents.samples, 0, length, 0, true, true))
    {
        error = "cannot read the samples of " + file.getFullPathName();
        return false;
    }
    contents.sampleRate = reader->sampleRate;
    contents.channels = reader->getChannelLayout();
    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error, const juce::AudioChannelSet& channels)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat format;
    const auto numChannels = samples.getNumChannels();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        channels.size() == numChannels && format.isChannelLayoutSupported (channels)
            ? format.createWriterFor (stream.get(), sampleRate, channels, 32, {}, 0)
            : format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write WAV with " + juce::String (samples.getNumChannels()) + " channels";
        return false;
    }
    stream.release(); // the writer owns it now
    if (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
        return true;
    error = "cannot write " + file.getFullPathName();
    return false;
}

float peakMagnitude (const juce::AudioBuffer<float>& samples)
{
    float peak = 0.0f;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        peak = juce::jmax (peak, samples.getMagnitude (channel, 0, samples.getNumSamples()));
    return peak;
}
} // namespace vexo::harness
