#pragma once

#include "engine/audio/BaseAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vexo
{
/**
    The host's view of one processor parameter: a normalised value between 0 and 1 with name, label,
    texts and steps. Host changes go to the processor with this object as sender and are never sent back;
    every other change of the value reaches the host inside a gesture: the gesture an editor control or a
    preset load opened, or else one of its own (begin, value, end), so that the host shows every change
    and can record it as automation.

    Shares ownership of the processor, so the processor lives until the framework has deleted the
    adapter and every host parameter.
*/
class ParameterWrapper : public juce::AudioProcessorParameter,
                         public audio::BaseAudioProcessor::Listener
{
public:
    ParameterWrapper (std::shared_ptr<audio::BaseAudioProcessor> processor, int parameterIndex);
    ~ParameterWrapper() override;

    /** Re-reads the parameter's description and range. */
    void updateParameterInfo();

    /** The linear (or, for scale type 1, logarithmic) mapping between values and the host's 0..1;
        single precision, not clamped. */
    float toNormalised (float value) const noexcept;
    float fromNormalised (float normalisedValue) const noexcept;

    int getParameterIndex() const noexcept { return parameterIndex; }

    // juce::AudioProcessorParameter
    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    /** Empty: the unit is part of every text getText shows. */
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    /** Reads back every text getText shows (numbers with or without the unit, the words of switches and
        choices) and plain numbers; a text that is neither keeps the current value. */
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    // audio::BaseAudioProcessor::Listener
    void parameterValueChanged (int index, float value, const void* sender) override;
    void parameterGestureBegan (int index) override;
    void parameterGestureEnded (int index) override;
    void channelLayoutsChanged (const audio::ChannelLayout& input, const audio::ChannelLayout& output) override;

private:
    /** The processor's text for a value in the parameter's own unit, without trailing blanks. */
    juce::String textOfValue (float value, int maximumStringLength) const;

    std::shared_ptr<audio::BaseAudioProcessor> processor;
    int parameterIndex;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;
    audio::ParameterInfo info;
    // Gestures open on this parameter: written by gestures on the message thread, read when any thread
    // changes a value.
    std::atomic<int> openGestures { 0 };
};
} // namespace vexo
