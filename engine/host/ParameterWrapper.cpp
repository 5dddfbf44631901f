#include "engine/host/ParameterWrapper.h"

#include "engine/audio/ParameterTextReader.h"
#include "engine/audio/RoundToNearest.h"
#include "engine/core/Utf8Text.h"

#include <cmath>

namespace vexo
{
namespace
{
constexpr int logarithmicScale = 1;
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
    // The text already ends in the unit, and hosts show the label beside it.
    return {};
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
    const auto text = audio::ParameterTextReader::textOfValue (*processor, parameterIndex, value);
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float ParameterWrapper::getValueForText (const juce::String& text) const
{
    if (const auto value = audio::ParameterTextReader (*processor, parameterIndex).read (text))
        return toNormalised (*value);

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
    // The host's own change is never sent back to it.
    if (index != parameterIndex || sender == this)
        return;

    // Inside the gesture of an editor control or a preset load the value joins that gesture; any other change
    // (a value box, a linked control, a restored snapshot) is a gesture of its own, so that the host shows it
    // and can record it.
    if (openGestures.load() > 0)
    {
        setValueNotifyingHost (toNormalised (value));
        return;
    }

    beginChangeGesture();
    setValueNotifyingHost (toNormalised (value));
    endChangeGesture();
}

void ParameterWrapper::parameterGestureBegan (int index)
{
    // Nested gestures (a preset load while a control holds one) reach the host as the outer one alone.
    if (index == parameterIndex && openGestures.fetch_add (1) == 0)
        beginChangeGesture();
}

void ParameterWrapper::parameterGestureEnded (int index)
{
    // An end without a begin seen here changes nothing.
    const int open = openGestures.load();
    if (index != parameterIndex || open == 0)
        return;

    openGestures.store (open - 1);
    if (open == 1)
        endChangeGesture();
}

void ParameterWrapper::channelLayoutsChanged (const audio::ChannelLayout&, const audio::ChannelLayout&)
{
    updateParameterInfo();
}
} // namespace vexo
