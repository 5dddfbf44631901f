/*
 * Turns typed text into a parameter value in two passes: a comparison with the texts the processor
 * itself shows for discrete steps, then a plain number parse. Step texts come first, so a word or
 * a number with its own formatting maps back to the step that shows it. Nothing is stored here;
 * the caller gets a value or nothing.
 */
#include "engine/audio/ParameterTextReader.h"

#include "engine/audio/BaseAudioProcessor.h"
#include "engine/core/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vexo::audio
{
namespace
{
// Beyond this many steps a discrete parameter is read as a number only.
constexpr int maximumStepsToMatch = 1024;
} // namespace

ParameterTextReader::ParameterTextReader (BaseAudioProcessor& processorToRead, int index)
    : processor (processorToRead), parameterIndex (index)
{
}

juce::String ParameterTextReader::textOfValue (BaseAudioProcessor& processor, int parameterIndex, float value)
{
    return Utf8Text::toJuceString (processor.getParameterText (parameterIndex, value)).trimEnd();
}

std::optional<float> ParameterTextReader::read (const juce::String& text) const
{
    if (! processor.hasParameter (parameterIndex))
        return std::nullopt;

    const auto info = processor.getParameterInfo (parameterIndex);
    const auto typed = text.trim();

    // Counts up from min in whole steps, so a switch from 0 to 1 compares two texts; the first
    // match wins.
    if (info.isDiscrete && info.max - info.min < static_cast<float> (maximumStepsToMatch))
        for (auto step = info.min; step <= info.max; step += 1.0f)
            if (textOfValue (processor, parameterIndex, step).equalsIgnoreCase (typed))
                return step;

    // Clamped but not rounded: 2.6 typed for a discrete parameter is returned as 2.6.
    if (const auto number = readNumber (typed, Utf8Text::toJuceString (info.unit)))
        return juce::jlimit (info.min, info.max, *number);

    return std::nullopt;
}

std::optional<float> ParameterTextReader::readNumber (juce::String text, const juce::String& unit)
{
    text = text.trim();
    if (unit.isNotEmpty() && text.endsWithIgnoreCase (unit))
        text = text.dropLastCharacters (unit.length()).trimEnd();
    // A lone comma is a decimal comma; with a point, or with several commas, it is no part of a number.
    if (! text.containsChar ('.') && text.indexOfChar (',') == text.lastIndexOfChar (','))
        text = text.replaceCharacter (',', '.');
    text = text.replaceCharacter (juce::juce_wchar (0x2212), '-'); // typographic minus

    const auto utf8 = text.toStdString();
    const char* begin = utf8.data();
    const char* const end = begin + utf8.size();
    // "+3" parses as 3, while "+-3" keeps its plus and is rejected.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin; // from_chars takes no plus sign

    float value = 0.0f;
    const auto [stop, error] = std::from_chars (begin, end, value, std::chars_format::general);
    // The whole text must be consumed, so "12x" fails; isfinite rejects "inf" and "nan", which
    // from_chars accepts.
    if (begin == end || error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace vexo::audio
