#include "engine/host/ParameterWrapper.h"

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
    const auto text = Utf8Text::toJuceString (processor->getParameterText (parameterIndex, fromNormalised (normalisedValue)));
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float ParameterWrapper::getValueForText (const juce::String& text) const
{
    return toNormalised (text.getFloatValue());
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
