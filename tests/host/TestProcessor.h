/*
 * Supplies the processor that the wrapper tests run on. The parameters are members, and the
 * constructor puts their addresses into the inherited list, where position is the index the
 * wrapper uses.
 */
#pragma once

#include "engine/audio/BaseAudioProcessor.h"
#include "engine/audio/BoolProcessorParameter.h"
#include "engine/audio/TypedProcessorParameter.h"

#include <vector>

namespace vexo::test
{
/** A processor with parameters shaped like the limiter's (linear, discrete, bool, not automatable),
    a logarithmic one and an empty slot at index 4. */
class TestProcessor : public audio::BaseAudioProcessor
{
public:
    TestProcessor()
    {
        attackTime.isAutomatable = true;
        lookAhead.isAutomatable = false;
        oversampling.isDiscrete = true;
        frequency.scaleType = 1;
        // The order must match the index constants below. The list points into this object, so the
        // pointers are valid only while it lives.
        parameters = { &outputLevel, &attackTime, &oversampling, &autoRelease, nullptr, &lookAhead, &frequency };
    }

    // Adding or moving a parameter also changes the count and index list expected in
    // ProcessorWrapperTest.
    static constexpr int outputLevelIndex = 0, attackTimeIndex = 1, oversamplingIndex = 2, autoReleaseIndex = 3,
                         emptyIndex = 4, lookAheadIndex = 5, frequencyIndex = 6;

    // ParameterInfoChangeReachesTheHostParameter relies on this lower limit differing from -64.
    audio::TypedProcessorParameter<float> outputLevel { "Output level", "dB", -32.0f, 0.0f, 0.0f, 2 };
    audio::TypedProcessorParameter<float> attackTime { "Attack time", "ms", 0.01f, 500.0f, 10.0f, 2 };
    audio::TypedProcessorParameter<int> oversampling { "Oversampling", "x", 1, 4, 1, 0 };
    audio::BoolProcessorParameter autoRelease { "Auto-Release", "", false };
    audio::TypedProcessorParameter<float> lookAhead { "Look-ahead time", "ms", 0.0f, 20.0f, 5.0f, 2 };
    audio::TypedProcessorParameter<float> frequency { "Frequency", "Hz", 20.0f, 20000.0f, 1000.0f, 1 };
};
} // namespace vexo::test
