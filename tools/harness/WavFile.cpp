#include "tools/harness/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vexo::harness
{
bool readWavFile (const juce::File& file, juce::AudioBuffer<float>& samples, double& sampleRate, juce::String& error)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        error = "cannot read WAV file " + file.getFullPathName();
        return false;
    }

    samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write WAV with " + juce::String (samples.getNumChannels()) + " channels";
        return false;
    }
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

float peakMagnitude (const juce::AudioBuffer<float>& samples)
{
    float peak = 0.0f;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        peak = juce::jmax (peak, samples.getMagnitude (channel, 0, samples.getNumSamples()));
    return peak;
}
} // namespace vexo::harness
