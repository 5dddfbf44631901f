#pragma once

#include "engine/audio/BaseAudioProcessor.h"
#include "engine/audio/TypedProcessorParameter.h"

#include <string>
#include <vector>

namespace vexo::test
{
/** An engine-only processor with parameters of different precisions and ranges, an index without a
    parameter, and a log of what it tells its listeners. */
class SliderTestProcessor : public vexo::audio::BaseAudioProcessor, private vexo::audio::BaseAudioProcessor::Listener
{
public:
    enum Index
    {
        gainIndex,      // -20 ... 20, default 0, one decimal
        ceilingIndex,   // -30 ... 0, default -0.1, two decimals
        releaseIndex,   // 1 ... 1000, default 100, no decimals
        emptyIndex      // no parameter
    };

    SliderTestProcessor()
    {
        parameters = { &gain, &ceiling, &release, nullptr };
        addListener (this);
    }

    ~SliderTestProcessor() override { removeListener (this); }

    std::string getName() override { return "Slider test"; }

    /** "began 0", "value 0", "ended 0", in the order told. */
    std::vector<std::string> events;

    int count (const std::string& kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.rfind (kind, 0) == 0 ? 1 : 0;
        return n;
    }

    vexo::audio::TypedProcessorParameter<float> gain { "Gain", "dB", -20.0f, 20.0f, 0.0f, 1 };
    vexo::audio::TypedProcessorParameter<float> ceiling { "Ceiling", "dB", -30.0f, 0.0f, -0.1f, 2 };
    vexo::audio::TypedProcessorParameter<float> release { "Release", "ms", 1.0f, 1000.0f, 100.0f, 0 };

private:
    void parameterValueChanged (int index, float, const void*) override { events.push_back ("value " + std::to_string (index)); }
    void parameterGestureBegan (int index) override { events.push_back ("began " + std::to_string (index)); }
    void parameterGestureEnded (int index) override { events.push_back ("ended " + std::to_string (index)); }
};
} // namespace vexo::test
