#include "limiter_ui/Curve.h"

namespace vexo
{
Curve::Curve (const audio::Signal<float>& signal, int /*channel*/, juce::Colour lineColour_, juce::Colour fillColour_,
              float lineThickness_)
    : fillColour (fillColour_), lineColour (lineColour_), lineThickness (lineThickness_)
{
    if (signal.isEmpty() || signal.numChannels < 1)
        return;

    const auto numSamples = signal.numSamples;
    const auto* samples = signal.getReadPointer (0);
    // A lone sample would sit at 0 / 0: put it at the left edge instead.
    const auto lastIndex = static_cast<float> (juce::jmax (numSamples - 1, 1));

    points.ensureStorageAllocated (numSamples);
    for (int i = 0; i < numSamples; ++i)
        points.add ({ static_cast<float> (i) / lastIndex, samples[i] });
}
} // namespace vexo
