// The built VST3 and VST2 modules, loaded and driven as a host drives them.

#include "tests/integration/BuiltModules.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/TestSignal.h"
#include "tools/harness/WavFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
using vexo::harness::HostedPlugin;
using vexo::test::builtModule;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int defaultLatency = 542; // 182 samples of resampling filters + 7.5 ms of look-ahead at 48 kHz

struct ExpectedParameter
{
    const char* name;
    const char* unit; // at the end of the texts
    float minimum, maximum, defaultValue;
    int numSteps; // as a VST3 host sees it
    bool automatable;
    const char* minimumText; // for parameters shown by name rather than by number
    const char* maximumText;
};

constexpr int continuous = 0x7FFFFFFF;

const ExpectedParameter expectedParameters[] = {
    { "Input level", "dB", 0.0f, 32.0f, 0.0f, continuous, true, nullptr, nullptr },
    { "Output level", "dB", -32.0f, 0.0f, -1.0f, continuous, true, nullptr, nullptr },
    { "Attack time", "ms", 0.01f, 500.0f, 2.0f, continuous, true, nullptr, nullptr },
    { "Release time", "ms", 1.0f, 5000.0f, 1000.0f, continuous, true, nullptr, nullptr },
    { "Look-ahead time", "ms", 0.0f, 30.0f, 7.5f, continuous, false, nullptr, nullptr },
    { "Peak channel linking", "%", 0.0f, 100.0f, 50.0f, continuous, true, nullptr, nullptr },
    { "Compressor channel linking", "%", 0.0f, 100.0f, 100.0f, continuous, true, nullptr, nullptr },
    { "Oversampling", "", 1.0f, 4.0f, 4.0f, 4, true, nullptr, nullptr },
    { "Auto-Release", "", 0.0f, 1.0f, 1.0f, 2, true, "Off", "On" },
};

juce::AudioProcessor::BusesLayout makeLayout (std::initializer_list<juce::AudioChannelSet> inputs,
                                              std::initializer_list<juce::AudioChannelSet> outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : inputs)
        layout.inputBuses.add (set);
    for (const auto& set : outputs)
        layout.outputBuses.add (set);
    return layout;
}

// The chunk ends with this identifier (two little-endian uint32), the name's byte count and the name.
const unsigned char stateFormatId[] = { 0x3F, 0x47, 0x43, 0x09, 0x4A, 0xAF, 0x04, 0x87 };

/** The offset of the preset-name record, or -1. */
int findNameRecord (const juce::MemoryBlock& chunk)
{
    const auto* bytes = static_cast<const unsigned char*> (chunk.getData());
    for (int offset = (int) chunk.getSize() - 12; offset >= 12; --offset)
        if (std::memcmp (bytes + offset, stateFormatId, sizeof (stateFormatId)) == 0
            && offset + 12 + (int) juce::ByteOrder::littleEndianInt (bytes + offset + 8) == (int) chunk.getSize())
            return offset;
    return -1;
}

juce::MemoryBlock withPresetName (const juce::MemoryBlock& chunk, int nameRecord, const juce::String& name)
{
    juce::MemoryOutputStream stream;
    stream.write (chunk.getData(), (size_t) nameRecord);
    stream.write (stateFormatId, sizeof (stateFormatId));
    stream.writeInt ((int) name.getNumBytesAsUTF8());
    stream.write (name.toRawUTF8(), name.getNumBytesAsUTF8());
    return stream.getMemoryBlock();
}

class PluginModuleTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        plugin = load();
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<HostedPlugin> load() const
    {
        juce::String error;
        auto loaded = HostedPlugin::load (builtModule (GetParam()), sampleRate, blockSize, error);
        EXPECT_NE (loaded, nullptr) << error;
        return loaded;
    }

    void set (HostedPlugin& target, const juce::String& name, const juce::String& value) const
    {
        juce::String error;
        ASSERT_TRUE (target.setParameterFromText (name, value, error)) << error;
    }

    std::vector<float> valuesOf (HostedPlugin& target) const
    {
        std::vector<float> values;
        for (const auto& expected : expectedParameters)
            if (auto* parameter = target.findParameter (expected.name))
                values.push_back (parameter->getValue());
        return values;
    }

    std::unique_ptr<HostedPlugin> plugin;
};

TEST_P (PluginModuleTest, ParametersHaveTheProductsNamesUnitsRangesDefaultsAndFlags)
{
    std::vector<vexo::harness::ParameterDescription> ownParameters;
    for (const auto& description : plugin->describeParameters())
        if (! description.isBypass && description.name != "Program")
            ownParameters.push_back (description);

    ASSERT_EQ (ownParameters.size(), std::size (expectedParameters));
    for (size_t i = 0; i < ownParameters.size(); ++i)
    {
        const auto& actual = ownParameters[i];
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (actual.name, expected.name);
        EXPECT_EQ (actual.automatable, expected.automatable);

        if (expected.minimumText != nullptr)
        {
            EXPECT_EQ (actual.minimumText, expected.minimumText);
            EXPECT_EQ (actual.maximumText, expected.maximumText);
        }
        else
        {
            EXPECT_NEAR (actual.minimumText.getFloatValue(), expected.minimum, 0.005f);
            EXPECT_NEAR (actual.maximumText.getFloatValue(), expected.maximum, 0.005f);
            // Hosts learn the unit from the texts alone (the label is empty).
            EXPECT_EQ (vexo::harness::unitOfText (actual.minimumText), expected.unit);
            EXPECT_EQ (vexo::harness::unitOfText (actual.maximumText), expected.unit);
        }

        // VST2 has no default or step count: a VST2 host takes the value at load as the default.
        const auto normalisedDefault =
            (expected.defaultValue - expected.minimum) / (expected.maximum - expected.minimum);
        EXPECT_NEAR (plugin->isVst2() ? actual.valueAtLoad : actual.defaultValue, normalisedDefault, 1.0e-4f);
        if (! plugin->isVst2())
        {
            EXPECT_EQ (actual.numSteps, expected.numSteps);
        }
    }
}

// A VST3 host turns texts back into values through the module (typed values, automation lanes showing texts);
// every text a parameter shows must read back to the value it shows. VST2 has no call that turns a text into a
// value, so there the texts shown at each value must be those the VST3 module shows.
TEST_P (PluginModuleTest, EveryParameterTextReadsBackToItsValue)
{
    // No value exactly halfway between two steps: VST2 shows a text only by setting the value, and the module
    // keeps the current value for a change of half a step.
    const float values[] = { 0.0f, 0.013f, 0.25f, 1.0f / 3.0f, 0.55f, 0.777f, 1.0f };
    juce::String error;
    auto reference = HostedPlugin::load (builtModule ("VST3"), sampleRate, blockSize, error);
    ASSERT_NE (reference, nullptr) << error;

    for (const auto& expected : expectedParameters)
    {
        auto* parameter = plugin->findParameter (expected.name);
        auto* referenceParameter = reference->findParameter (expected.name);
        ASSERT_NE (parameter, nullptr) << expected.name;
        ASSERT_NE (referenceParameter, nullptr) << expected.name;

        for (const auto value : values)
        {
            const auto text = vexo::harness::parameterTextAt (plugin->getInstance(), *parameter, value);
            SCOPED_TRACE (juce::String (expected.name) + " at " + juce::String (value) + ": \"" + text + "\"");
            EXPECT_EQ (text, text.trim());

            if (plugin->isVst2())
            {
                EXPECT_EQ (text, referenceParameter->getText (value, 1024));
                continue;
            }

            EXPECT_EQ (parameter->getText (parameter->getValueForText (text), 1024), text);
            if (juce::String (expected.unit).isNotEmpty())
            {
                const auto number = text.upToLastOccurrenceOf (" ", false, false);
                EXPECT_EQ (parameter->getText (parameter->getValueForText (number), 1024), text);
            }
        }
    }

    if (! plugin->isVst2())
    {
        auto* autoRelease = plugin->findParameter ("Auto-Release");
        EXPECT_EQ (autoRelease->getValueForText ("On"), 1.0f);
        EXPECT_EQ (autoRelease->getValueForText ("Off"), 0.0f);
        EXPECT_EQ (plugin->findParameter ("Oversampling")->getText (1.0f, 1024), "4");
    }
}

// Hosts show the label beside the text ("-1.00 dB" and the label), VST3 hosts from the units of the parameter's
// info, VST2 hosts from effGetParamLabel. The unit stays in the text, which hosts and stored automation read back,
// so the label must not say it again.
TEST_P (PluginModuleTest, HostsShowEachUnitOnceBesideTheText)
{
    const auto occurrences = [] (const juce::String& text, const juce::String& word) {
        int count = 0;
        for (int at = text.indexOf (word); at >= 0; at = text.indexOf (at + word.length(), word))
            ++count;
        return count;
    };

    // Every host parameter, the format's bypass and program parameters too.
    for (auto* parameter : plugin->getInstance().getParameters())
    {
        const auto name = parameter->getName (1024);
        const auto label = parameter->getLabel().trim();
        const auto* expected = std::find_if (std::begin (expectedParameters), std::end (expectedParameters),
                                             [&] (const ExpectedParameter& candidate) { return name == candidate.name; });
        const juce::String unit (expected != std::end (expectedParameters) ? expected->unit : "");

        for (const auto value : { 0.0f, 0.5f, 1.0f })
        {
            const auto text = vexo::harness::parameterTextAt (plugin->getInstance(), *parameter, value);
            const auto shown = text + " " + label;
            SCOPED_TRACE (name + " at " + juce::String (value) + " shown as \"" + shown + "\"");
            EXPECT_TRUE (label.isEmpty() || ! text.endsWithIgnoreCase (label));
            if (unit.isNotEmpty())
            {
                EXPECT_TRUE (text.endsWith (" " + unit));
                EXPECT_EQ (occurrences (shown, unit), 1);
            }
        }
    }
}

TEST_P (PluginModuleTest, ReportedLatencyAtDefaultsMatchesTheImpulseResponse)
{
    plugin->prepare();
    EXPECT_EQ (plugin->getReportedLatency(), defaultLatency);
    EXPECT_EQ (plugin->measureLatency(), defaultLatency);
}

// A VST2 host sets up its delay compensation from the latency it reads as preparing returns; in a VST2 module on
// Linux the framework's message loop runs on a thread of the module's own, which must not be left to tell it later.
// A VST3 host hears of it through a restart request, which JUCE's hosting takes from its message loop.
TEST_P (PluginModuleTest, PreparingReportsTheNewLatencyAtOnce)
{
    set (*plugin, "Look-ahead time", "20");
    plugin->prepare();
    const int reported = GetParam() == "VST2" ? plugin->getInstance().getLatencySamples() : plugin->getReportedLatency();
    EXPECT_EQ (reported, plugin->measureLatency());
    EXPECT_NE (reported, defaultLatency);
}

TEST_P (PluginModuleTest, BypassKeepsTheLatency)
{
    EXPECT_EQ (plugin->measureLatency (true), defaultLatency);
    EXPECT_EQ (plugin->getReportedLatency(), defaultLatency);
}

/** A hot stereo signal with much of its energy near the Nyquist frequency, where the oversampling filters act:
    Gaussian noise differenced three times, a 23 kHz tone and a one-sample click pair every 0.1 s, peaking at
    +12 dBFS. */
juce::AudioBuffer<float> makeTrebleHeavySignal (double rate, double seconds)
{
    const int length = (int) (rate * seconds);
    const auto twoPi = juce::MathConstants<double>::twoPi;
    const auto clickSpacing = (int) (rate / 10);
    juce::AudioBuffer<float> signal (2, length);
    juce::Random random (20261217);
    for (int channel = 0; channel < 2; ++channel)
    {
        double history[3] = {};
        auto* samples = signal.getWritePointer (channel);
        for (int i = 0; i < length; ++i)
        {
            const auto noise = 0.5 * std::sqrt (-2.0 * std::log (1.0 - random.nextDouble())) * std::cos (twoPi * random.nextDouble());
            const auto differenced = noise - 3.0 * history[0] + 3.0 * history[1] - history[2];
            history[2] = history[1];
            history[1] = history[0];
            history[0] = noise;
            const auto click = i % clickSpacing == 0 ? 3.0 : (i % clickSpacing == 1 ? -3.0 : 0.0);
            samples[i] = (float) (differenced + std::sin (twoPi * 23000.0 * i / rate + channel) + click);
        }
    }
    signal.applyGain (juce::Decibels::decibelsToGain (12.0f) / vexo::harness::peakMagnitude (signal));
    return signal;
}

struct LimitCase
{
    const char* inputLevel;
    const char* outputLevel;
    const char* oversampling;
    const char* lookAhead;
    float allowedOvershootDecibels;
};

// Without oversampling the clip after the gain holds every sample at the output level. With it, the signal is held
// at the output level at the raised rate and the down-converter comes after: its low-pass (half gain at the host's
// Nyquist frequency) reshapes the treble the limited signal keeps, and single samples come out a little above the
// level, the more so the faster the gain moves. Treble-heavy signals (this one and others built to provoke it) went
// up to 0.65 dB over at the default 7.5 ms look-ahead and 1.4 dB at 0 ms; no input can go beyond the sum of the
// low-pass's absolute taps, 1.94 (5.8 dB).
TEST_P (PluginModuleTest, OutputStaysWithinTheOutputLevelOrTheOversamplingOvershoot)
{
    const LimitCase cases[] = {
        { nullptr, nullptr, nullptr, nullptr, 0.75f },
        { "12", "-6", nullptr, nullptr, 0.75f },
        { "32", "-0.1", nullptr, nullptr, 0.75f },
        { "12", "-1", "2", nullptr, 0.75f },
        { "12", "-1", nullptr, "0", 1.75f },
        { "12", "-1", "1", nullptr, 0.0f },
        { "32", "-0.1", "1", "0", 0.0f },
    };
    const auto programme = vexo::harness::makeHotTestSignal (sampleRate, 1.0, 12.0f);
    const auto treble = makeTrebleHeavySignal (sampleRate, 2.0);

    for (const auto& limitCase : cases)
    {
        const auto outputLevel = limitCase.outputLevel != nullptr ? juce::String (limitCase.outputLevel).getFloatValue() : -1.0f;
        SCOPED_TRACE (juce::String ("input ") + (limitCase.inputLevel ? limitCase.inputLevel : "default") + " dB, output "
                      + juce::String (outputLevel) + " dB, oversampling " + (limitCase.oversampling ? limitCase.oversampling : "default")
                      + ", look-ahead " + (limitCase.lookAhead ? limitCase.lookAhead : "default"));

        auto instance = load();
        ASSERT_NE (instance, nullptr);
        const std::pair<const char*, const char*> settings[] = { { "Input level", limitCase.inputLevel },
                                                                 { "Output level", limitCase.outputLevel },
                                                                 { "Oversampling", limitCase.oversampling },
                                                                 { "Look-ahead time", limitCase.lookAhead } };
        for (const auto& [name, value] : settings)
            if (value != nullptr)
                set (*instance, name, value);

        const auto ceiling = juce::Decibels::decibelsToGain (outputLevel);
        const auto bound = ceiling * juce::Decibels::decibelsToGain (limitCase.allowedOvershootDecibels) * (1.0f + 1.0e-6f);
        for (const auto* input : { &programme, &treble })
        {
            instance->prepare();
            const auto peak = vexo::harness::peakMagnitude (instance->render (*input, false));
            const auto overshoot = juce::Decibels::gainToDecibels (peak / ceiling);
            SCOPED_TRACE (juce::String (input == &treble ? "treble-heavy" : "programme") + " signal, "
                          + juce::String (overshoot, 2) + " dB over the output level");
            EXPECT_LE (peak, bound);
            // Limited, not silenced: the loud signal comes out close to the output level.
            EXPECT_GT (peak, ceiling * 0.5f);
        }
    }
}

// Hosts do send more samples than they announced: the module neither overruns its buffers nor changes its output,
// which it processes in pieces of the announced size. Pieces of another length than the announced blocks round a
// few sums differently (as blocks of any other size do), by a millionth of full scale at most.
TEST_P (PluginModuleTest, BlocksLongerThanAnnouncedGiveTheSameOutput)
{
    const auto input = vexo::harness::makeHotTestSignal (sampleRate, 1.0, 12.0f);
    plugin->prepare();
    const auto announcedBlocks = plugin->render (input, false);

    for (int longer : { 513, 1024, 8192 })
    {
        plugin->setBlockSize (blockSize);
        plugin->prepare();
        plugin->setBlockSize (longer);
        const auto output = plugin->render (input, false);
        ASSERT_EQ (output.getNumChannels(), announcedBlocks.getNumChannels());
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (channel, i), announcedBlocks.getSample (channel, i), 2.0e-6f)
                    << "blocks of " << longer << ", channel " << channel << ", sample " << i;
    }
    plugin->setBlockSize (blockSize);
}

TEST_P (PluginModuleTest, StateChunkRoundTripsValuesAndPresetName)
{
    set (*plugin, "Input level", "6");
    set (*plugin, "Release time", "250");
    set (*plugin, "Oversampling", "2");
    set (*plugin, "Auto-Release", "Off");
    const auto chunk = plugin->getProductChunk();

    ASSERT_GE (chunk.getSize(), 24u);
    const auto* bytes = static_cast<const char*> (chunk.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x5645584Fu);     // "VEXO"
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 0x5A4E544Cu); // "ZNTL"
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 8), 0x1003Bu);    // 1.0.59

    const auto nameRecord = findNameRecord (chunk);
    ASSERT_GE (nameRecord, 12);
    const auto named = withPresetName (chunk, nameRecord, juce::String::fromUTF8 ("Loud m\xc3\xa4ster \xe2\x80\x93 2"));

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setProductChunk (named);
    // A VST3 host keeps the normalised value it sent; the plug-in's own may differ in the last bits.
    EXPECT_THAT (valuesOf (*restored), ::testing::Pointwise (::testing::FloatNear (1.0e-5f), valuesOf (*plugin)));
    EXPECT_EQ (restored->getProductChunk(), named);
}

TEST_P (PluginModuleTest, StateChunkOfAnotherProductLeavesTheStateAlone)
{
    set (*plugin, "Input level", "6");
    set (*plugin, "Oversampling", "1");
    auto otherProduct = plugin->getProductChunk();
    ASSERT_GE (otherProduct.getSize(), 12u);
    std::memcpy (static_cast<char*> (otherProduct.getData()) + 4, "LTNT", 4); // another plug-in code

    auto target = load();
    ASSERT_NE (target, nullptr);
    const auto before = valuesOf (*target);
    target->setProductChunk (otherProduct);
    EXPECT_EQ (valuesOf (*target), before);

    // Too short to hold the codes.
    target->setProductChunk (juce::MemoryBlock (plugin->getProductChunk().getData(), 6));
    EXPECT_EQ (valuesOf (*target), before);
}

TEST_P (PluginModuleTest, ProgramListStartsWithReset)
{
    const auto programs = plugin->getProgramNames();
    // A VST3 host sees no program list while the plug-in has a single program.
    if (plugin->isVst2())
    {
        ASSERT_FALSE (programs.isEmpty());
    }
    if (! programs.isEmpty())
    {
        EXPECT_EQ (programs[0], "Reset");
    }
}

TEST_P (PluginModuleTest, AcceptsEqualMainLayoutsOnly)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const struct
    {
        const char* name;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    } cases[] = {
        { "stereo", makeLayout ({ stereo }, { stereo }), true },
        { "5.1", makeLayout ({ juce::AudioChannelSet::create5point1() }, { juce::AudioChannelSet::create5point1() }),
          true },
        { "stereo in, mono out", makeLayout ({ stereo }, { juce::AudioChannelSet::mono() }), false },
        { "two input buses", makeLayout ({ stereo, stereo }, { stereo }), false },
    };

    for (const auto& layoutCase : cases)
        EXPECT_EQ (plugin->acceptsLayout (layoutCase.layout), layoutCase.accepted) << layoutCase.name;

    // The probes leave the instance stereo and working.
    plugin->prepare();
    EXPECT_EQ (plugin->getInstance().getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getReportedLatency(), defaultLatency);
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginModuleTest, ::testing::Values ("VST3", "VST2"),
                          [] (const auto& parameter) { return parameter.param; });
} // namespace
