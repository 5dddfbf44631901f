#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vexo::harness
{
/** What a host learns about one parameter of a loaded plug-in. */
struct ParameterDescription
{
    int index = 0;
    juce::String name;
    juce::String label;
    juce::String minimumText; // the plug-in's text at normalised 0
    juce::String maximumText; // the plug-in's text at normalised 1
    juce::String defaultText;
    float defaultValue = 0.0f; // normalised, as the format reports it (VST2 has none: 0)
    float valueAtLoad = 0.0f;  // normalised, read right after the instance was created
    float currentValue = 0.0f; // normalised
    juce::String currentText;
    int numSteps = 0;
    bool automatable = false;
    bool discrete = false;
    bool isBypass = false;     // added by the format wrapper, not one of the plug-in's own
};

/** The plug-in's text for a normalised value. VST2 only shows the current value's text, so there the value is set,
    read and put back. */
juce::String parameterTextAt (juce::AudioPluginInstance& instance, juce::AudioProcessorParameter& parameter,
                              float value);

/** The unit after the number of a parameter's text ("dB" of "-6.00 dB"), where the module shows it (its host label
    is empty). Empty for a text that is no number ("On") or a bare number. */
juce::String unitOfText (const juce::String& text);

/** Describes every host parameter. */
std::vector<ParameterDescription> describeParameters (juce::AudioPluginInstance& instance,
                                                      const std::vector<float>& valuesAtLoad);

/** One line per parameter, for the command line. */
juce::String formatParameterDescription (const ParameterDescription& description);
} // namespace vexo::harness
