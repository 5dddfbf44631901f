#include "engine/host/ParameterWrapper.h"

#include "engine/audio/RoundToNearest.h"
#include "engine/core/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace vexo
{
namespace
{
constexpr int logarithmicScale = 1;

// Beyond this many steps a discrete parameter is read as a number only.
constexpr int maximumStepsToMatch = 1024;

/** Reads a number as a user types or a host shows it: surrounding blanks, an optional unit after it
    (any letter case), a decimal point or a lone decimal comma. Independent of the process locale, which
    a host may have set to one with a decimal comma. Nothing else may follow the number. */
std::optional<float> readNumber (juce::String text, const juce::String& unit)
{
    text = text.trim();
    if (unit.isNotEmpty() && text.endsWithIgnoreCase (unit))
        text = text.dropLastCharacters (unit.length()).trimEnd();
    if (! text.containsChar ('.') && text.indexOfChar (',') == text.lastIndexOfChar (','))
        text = text.replaceCharacter (',', '.');
    text = text.replaceCharacter (juce::juce_wchar (0x2212), '-'); // typographic minus

    const auto utf8 = text.toStdString();
    const char* begin = utf8.data();
    const char* const end = begin + utf8.size();
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin; // from_chars takes no plus sign

    float value = 0.0f;
    const auto [stop, error] = std::from_chars (begin, end, value, std::chars_format::general);
    if (begin == end || error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace

ParameterWrapper::ParameterWrapper (std::shared_ptr<audio::BaseAudioProcessor> processorToWrap, int index)
    : processor (std::move (processorToWrap)),
      parameterIndex (index)
{
    updateParameterInfo();
    processor->addListener (this);
}

ParameterWrapper::~ParameterWrapper()
{
    processor->removeListener (this);
}

void ParameterWrapper::updateParameterInfo()
{
    info = processor->getParameterInfo (parameterIndex);
    float start = 0.0f, end = 0.0f;
    processor->getParameterRange (parameterIndex, start, end);
    if (info.scaleType == logarithmicScale)
    {
        start = std::log10 (start);
        end = std::log10 (end);
    }
    rangeStart = start;
    rangeEnd = end;
}

float ParameterWrapper::toNormalised (float value) const noexcept
{
    const float scaled = info.scaleType == logarithmicScale ? std::log10 (value) : value;
    return (scaled - rangeStart) / (rangeEnd - rangeStart);
}

float ParameterWrapper::fromNormalised (float normalisedValue) const noexcept
{
    const float scaled = rangeStart + (rangeEnd - rangeStart) * normalisedValue;
    return info.scaleType == logarithmicScale ? std::pow (10.0f, scaled) : scaled;
}

float ParameterWrapper::getValue() const
{
    return toNormalised (processor->getParameterValue (parameterIndex));
}

void ParameterWrapper::setValue (float newValue)
{
    processor->setParameterValue (parameterIndex, fromNormalised (newValue), this, true);
}

float ParameterWrapper::getDefaultValue() const
{
    return toNormalised (info.defaultValue);
}

juce::String ParameterWrapper::getName (int maximumStringLength) const
{
    if (maximumStringLength <= 0)
        return {};
    return Utf8Text::toJuceString (info.name).substring (0, maximumStringLength);
}

juce::String ParameterWrapper::getLabel() const
{
    return Utf8Text::toJuceString (info.unit);
}

int ParameterWrapper::getNumSteps() const
{
    if (! info.isDiscrete)
        return AudioProcessorParameter::getNumSteps();
    return audio::roundToNearest (info.max - info.min) + 1;
}

bool ParameterWrapper::isDiscrete() const
{
    return info.isDiscrete;
}

juce::String ParameterWrapper::getText (float normalisedValue, int maximumStringLength) const
{
    return textOfValue (fromNormalised (normalisedValue), maximumStringLength);
}

juce::String ParameterWrapper::textOfValue (float value, int maximumStringLength) const
{
    // A parameter without a unit would show a trailing blank ("4 ") in the host.
    const auto text = Utf8Text::toJuceString (processor->getParameterText (parameterIndex, value)).trimEnd();
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float ParameterWrapper::getValueForText (const juce::String& text) const
{
    const auto typed = text.trim();

    // The words a switch or choice shows ("On", "Off") and any other text of a step read back to that step.
    if (info.isDiscrete && info.max - info.min < static_cast<float> (maximumStepsToMatch))
        for (auto step = info.min; step <= info.max; step += 1.0f)
            if (textOfValue (step, 0).equalsIgnoreCase (typed))
                return toNormalised (step);

    if (const auto number = readNumber (typed, getLabel()))
        return toNormalised (juce::jlimit (info.min, info.max, *number));

    // A text that means nothing leaves the value as it is (the host has no way to hear of a refusal).
    return getValue();
}

bool ParameterWrapper::isAutomatable() const
{
    return info.isAutomatable;
}

bool ParameterWrapper::isMetaParameter() const
{
    return info.isMetaParameter;
}

void ParameterWrapper::parameterValueChanged (int index, float value, const void* sender)
{
    // Only edits bracketed by a gesture (editor, presets) are user edits the host should record.
    const void* const processorAsSender = processor.get();
    if (index == parameterIndex && sender != this && sender != processorAsSender && gestureActive.load (std::memory_order_relaxed))
        setValueNotifyingHost (toNormalised (value));
}

void ParameterWrapper::parameterGestureBegan (int index)
{
    if (index != parameterIndex)
        return;
    beginChangeGesture();
    gestureActive.store (true, std::memory_order_relaxed);
}

void ParameterWrapper::parameterGestureEnded (int index)
{
    if (index != parameterIndex)
        return;
    endChangeGesture();
    gestureActive.store (false, std::memory_order_relaxed);
}

void ParameterWrapper::channelLayoutsChanged (const audio::ChannelLayout&, const audio::ChannelLayout&)
{
    updateParameterInfo();
}
} // namespace vexo
