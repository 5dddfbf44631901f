#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vexo::audio
{
class BaseAudioProcessor;

/**
    Reads the text a user types for one processor parameter, in a host's text entry or in an editor's value
    box, with one set of rules: the words a switch or choice shows ("On", "Off") and any other text the
    parameter shows for one of its steps read back to that step; otherwise a number with an optional unit
    after it (any letter case), a decimal point or a lone decimal comma, read the same under any locale.
    A text that is neither is no value.
*/
class ParameterTextReader
{
public:
    /** The processor must outlive the reader. */
    ParameterTextReader (BaseAudioProcessor& processor, int parameterIndex);

    /** The value the text names, in the parameter's unit and brought inside its range; nothing when the text
        names no value (the caller keeps the current one). */
    std::optional<float> read (const juce::String& text) const;

    /** A number as a user types or a host shows it: surrounding blanks, an optional unit after it, a decimal
        point or a lone decimal comma, a typographic minus; nothing else may follow. Nothing for any other text
        and for numbers that are not finite. */
    static std::optional<float> readNumber (juce::String text, const juce::String& unit);

    /** The processor's text for a value, without trailing blanks (a parameter without unit ends in one). */
    static juce::String textOfValue (BaseAudioProcessor& processor, int parameterIndex, float value);

private:
    BaseAudioProcessor& processor;
    int parameterIndex;
};
} // namespace vexo::audio
