/*
 * Sums sines at 110, 997 and 2500 Hz, the last shaped into decaying bursts, then scales all
 * channels by one shared gain so that the largest sample lands on the requested level.
 */
#include "tools/harness/TestSignal.h"

#include "tools/harness/WavFile.h"

namespace vexo::harness
{
juce::AudioBuffer<float> makeHotTestSignal (double sampleRate, double seconds, float peakDecibels, int numChannels)
{
    const auto length = juce::jmax (1, (int) (sampleRate * seconds));
    juce::AudioBuffer<float> signal (juce::jmax (1, numChannels), length);
    const auto twoPi = juce::MathConstants<double>::twoPi;
    // At 48000 Hz a burst starts every 12000 samples, and its envelope has decayed to exp(-10) by
    // the next one.
    const auto burstSpacing = (int) (sampleRate / 4);

    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
    {
        auto* samples = signal.getWritePointer (channel);
        const double phase = 0.3 * channel;
        for (int i = 0; i < length; ++i)
        {
            const auto time = i / sampleRate;
            const auto sinceBurst = (i % burstSpacing) / sampleRate;
            const auto burst = std::exp (-sinceBurst * 40.0) * std::sin (twoPi * 2500.0 * time + phase);
            samples[i] = (float) (0.5 * std::sin (twoPi * 110.0 * time + phase) + 0.3 * std::sin (twoPi * 997.0 * time)
                                  + 0.6 * burst);
        }
    }

    const auto peak = peakMagnitude (signal);
    // A single mono sample is sin(0) = 0, and dividing by that peak would spoil the buffer.
    if (peak > 0.0f)
        signal.applyGain (juce::Decibels::decibelsToGain (peakDecibels) / peak);
    return signal;
}
} // namespace vexo::harness
