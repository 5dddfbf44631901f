/*
 * Supplies test processors whose state can be set, read back and compared, and a listener that
 * tallies callbacks. The parameters are plain members; the constructor lists their addresses, and
 * a place in that list is the index that values(), setValues(), defaults() and the two value lists
 * share. The derived processor adds blobs, which it replaces as a whole and can turn into text for
 * comparison.
 */
#pragma once

#include "engine/audio/BaseAudioProcessor.h"
#include "engine/audio/BaseCustomData.h"
#include "engine/audio/BoolProcessorParameter.h"
#include "engine/audio/TypedProcessorParameter.h"

#include <memory>
#include <string>
#include <vector>

namespace vexo::test
{
/** Two sets of values of the nine parameters, each inside the ranges and away from the defaults. */
inline const std::vector<float> changedValues { -3.5f, -6.0f, -0.3f, 250.0f, 4.0f, 50.0f, 4.0f, 1.0f, 0.0f };
// Entries follow the constructor's list, so index 3 is release: 250 above, 20 here. The two sets
// differ at all nine places, so loading one over the other shows in each parameter.
inline const std::vector<float> otherValues { 6.0f, -12.0f, -1.0f, 20.0f, 2.0f, 0.0f, 2.0f, 0.0f, 1.0f };

/** A processor with nine parameters of the three kinds, like the limiter's, for state and preset tests. */
class NineParameterProcessor : public vexo::audio::BaseAudioProcessor
{
public:
    NineParameterProcessor()
    {
        // This list, not the order of the members below, fixes each index. Moving an entry means
        // moving its value in changedValues and otherValues.
        parameters = { &inputGain, &threshold, &ceiling, &release, &lookAhead,
                       &stereoLink, &oversampling, &autoRelease, &truePeak };
    }

    std::string getName() override { return name; }
    vexo::Uuid getProcessorId() override { return id; }

    std::vector<float> values()
    {
        std::vector<float> result;
        for (int i = 0; i < getNumParameters(); ++i)
            result.push_back (getParameterValue (i));
        return result;
    }

    void setValues (const std::vector<float>& newValues)
    {
        // The length of the list sets how far this goes: two values change only input gain and
        // threshold, and more than nine would run past the last parameter.
        for (int i = 0; i < static_cast<int> (newValues.size()); ++i)
            setParameterValue (i, newValues[static_cast<std::size_t> (i)], nullptr, false);
    }

    /** Whether every value lies inside its parameter's range; NaN does not. */
    bool valuesInRange()
    {
        for (int i = 0; i < getNumParameters(); ++i)
        {
            float minimum = 0.0f, maximum = 0.0f;
            getParameterRange (i, minimum, maximum);
            const auto value = getParameterValue (i);
            // Comparisons with NaN are false, so the negated form refuses it, while a test for
            // below minimum or above maximum would let it pass.
            if (! (value >= minimum && value <= maximum))
                return false;
        }
        return true;
    }

    std::vector<float> defaults()
    {
        std::vector<float> result;
        for (int i = 0; i < getNumParameters(); ++i)
            result.push_back (getParameterInfo (i).defaultValue);
        return result;
    }

    std::string name = "Zentil";
    vexo::Uuid id { 0x328e1182u, 0xba46, 0x447d, { 0x8e, 0xbe, 0x2c, 0x5f, 0x20, 0x9a, 0xae, 0xe6 } };

    vexo::audio::TypedProcessorParameter<float> inputGain { "Input gain", "dB", -30.0f, 30.0f, 0.0f, 2 };
    vexo::audio::TypedProcessorParameter<float> threshold { "Threshold", "dB", -30.0f, 0.0f, 0.0f, 2 };
    vexo::audio::TypedProcessorParameter<float> ceiling { "Ceiling", "dB", -30.0f, 0.0f, -0.1f, 2 };
    vexo::audio::TypedProcessorParameter<float> release { "Release", "ms", 1.0f, 1000.0f, 100.0f, 1 };
    vexo::audio::TypedProcessorParameter<float> lookAhead { "Look-ahead time", "ms", 0.0f, 10.0f, 1.5f, 2 };
    vexo::audio::TypedProcessorParameter<float> stereoLink { "Stereo link", "%", 0.0f, 100.0f, 100.0f, 0 };
    vexo::audio::TypedProcessorParameter<int> oversampling { "Oversampling", "x", 1, 4, 1, 0 };
    vexo::audio::BoolProcessorParameter autoRelease { "Auto release", "", false };
    vexo::audio::BoolProcessorParameter truePeak { "True peak", "", true };
};

/** The same processor with named binary blobs besides its parameters. */
class CustomDataProcessor : public NineParameterProcessor, public vexo::audio::BaseCustomData
{
public:
    bool getCustomData (std::vector<vexo::audio::CustomDataEntry>& entries) override
    {
        // The caller's old entries are replaced. With nothing stored they come back empty and the
        // result is false.
        entries = stored;
        return ! stored.empty();
    }

    bool setCustomData (const std::vector<vexo::audio::CustomDataEntry>& entries) override
    {
        stored = entries;
        // Tells a call with an empty list apart from no call at all, since both can leave stored
        // empty.
        ++setCalls;
        return true;
    }

    static vexo::audio::CustomDataEntry entry (const std::string& entryName, const std::string& bytes)
    {
        return { entryName, std::make_shared<vexo::files::MemoryStream> (bytes.data(), bytes.size()) };
    }

    std::string describe() const
    {
        // Entry a with bytes xy and entry b with byte z give "a=xy;b=z;", so order counts as well
        // as content.
        std::string text;
        for (const auto& e : stored)
            text += e.name + "=" + std::string (e.data->getData(), static_cast<std::size_t> (e.data->getSize())) + ";";
        return text;
    }

    std::vector<vexo::audio::CustomDataEntry> stored;
    int setCalls = 0;
};

/** Counts what a processor tells its listeners. */
struct ProcessorEvents : vexo::audio::BaseAudioProcessor::Listener
{
    void parameterValueChanged (int, float, const void*) override { ++valueChanges; }
    void parameterGestureBegan (int) override { ++gesturesBegun; }
    void parameterGestureEnded (int) override { ++gesturesEnded; }
    void stateRestored() override { ++restores; }

    // Nothing here resets these, so a test that reuses the object has to compare differences.
    int valueChanges = 0, gesturesBegun = 0, gesturesEnded = 0, restores = 0;
};
} // namespace vexo::test
