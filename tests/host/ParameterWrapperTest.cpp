/*
 * Checks how ParameterWrapper stands between a host and one processor parameter. The first fixture
 * wraps parameters of a test processor and covers value mapping, descriptions, the two directions
 * of change and shared ownership. Host changes go down to the processor without coming back, while
 * other changes go up to the host inside a gesture, which HostRecorder logs. The second fixture
 * builds the real plug-in and covers text entry: a value is turned into text, read back and shown
 * again, so that texts are compared instead of rounded numbers.
 */
#include "engine/core/Utf8Text.h"
#include "engine/host/ParameterWrapper.h"
#include "engine/host/PluginFactory.h"
#include "tests/host/TestProcessor.h"
#include "tests/host/WrapperFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace
{
using vexo::ParameterWrapper;
using vexo::test::TestProcessor;

// Records what the host would hear from one host parameter.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    // Values and gestures go into separate lists, so a test can check each sequence but not how
    // the two interleave.
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }

    std::vector<float> values;
    std::vector<bool> gestures;
};

class ParameterWrapperTest : public ::testing::Test
{
protected:
    std::shared_ptr<TestProcessor> processor = std::make_shared<TestProcessor>();

    // Each wrapper shares ownership of the processor, and several may wrap different parameters of
    // the same one.
    std::unique_ptr<ParameterWrapper> wrap (int index) { return std::make_unique<ParameterWrapper> (processor, index); }
};

TEST_F (ParameterWrapperTest, MapsValuesLinearlyWithoutClamping)
{
    auto output = wrap (TestProcessor::outputLevelIndex);
    // The range is -32 to 0 dB, so -16 lies at (-16 + 32) / 32 = 0.5. A value of -48 gives -0.5
    // below, because the mapping itself does not limit its result.
    EXPECT_FLOAT_EQ (output->toNormalised (-16.0f), 0.5f);
    EXPECT_FLOAT_EQ (output->fromNormalised (0.25f), -24.0f);
    EXPECT_FLOAT_EQ (output->toNormalised (-48.0f), -0.5f);
    EXPECT_FLOAT_EQ (output->getDefaultValue(), 1.0f);

    auto attack = wrap (TestProcessor::attackTimeIndex);
    // The range starts at 0.01 and spans 499.99, which gives the expected quotient.
    EXPECT_FLOAT_EQ (attack->getValueForText ("2.5"), (2.5f - 0.01f) / 499.99f);
}

TEST_F (ParameterWrapperTest, MapsLogarithmicScaleThroughDecades)
{
    auto frequency = wrap (TestProcessor::frequencyIndex);
    // Halfway on a logarithmic scale is the geometric mean of the ends: sqrt (20 * 20000) =
    // 632.4555.
    EXPECT_NEAR (frequency->toNormalised (632.4555f), 0.5f, 1.0e-5f);
    EXPECT_NEAR (frequency->fromNormalised (0.0f), 20.0f, 1.0e-3f);
    EXPECT_NEAR (frequency->fromNormalised (1.0f), 20000.0f, 0.05f);
    // The default is 1000, whose log10 is 3. The range covers three decades from log10 (20), hence
    // about 0.566.
    EXPECT_NEAR (frequency->getDefaultValue(), (3.0f - std::log10 (20.0f)) / 3.0f, 1.0e-6f);
}

TEST_F (ParameterWrapperTest, DescribesTheParameterToTheHost)
{
    auto output = wrap (TestProcessor::outputLevelIndex);
    EXPECT_EQ (output->getName (100), "Output level");
    // The argument is the maximum length, and the name is simply cut there; 0 leaves nothing.
    EXPECT_EQ (output->getName (4), "Outp");
    EXPECT_EQ (output->getName (0), "");
    EXPECT_EQ (output->getLabel(), ""); // hosts show it beside the text, which ends in the unit
    // The largest int stands for a continuous parameter, in contrast to the real step counts
    // further down.
    EXPECT_EQ (output->getNumSteps(), 0x7FFFFFFF);
    EXPECT_TRUE (output->isAutomatable());
    EXPECT_EQ (output->getText (0.5f, 0), "-16.00 dB");
    // The limit of three characters applies to the finished text, so "-16.00 dB" loses its
    // decimals and its unit.
    EXPECT_EQ (output->getText (0.5f, 3), "-16");

    auto oversampling = wrap (TestProcessor::oversamplingIndex);
    EXPECT_TRUE (oversampling->isDiscrete());
    EXPECT_EQ (oversampling->getNumSteps(), 4);

    auto autoRelease = wrap (TestProcessor::autoReleaseIndex);
    EXPECT_EQ (autoRelease->getNumSteps(), 2);
    // Two steps do not make the parameter boolean for the host; it is still described by its step
    // count.
    EXPECT_FALSE (autoRelease->isBoolean());

    EXPECT_FALSE (wrap (TestProcessor::lookAheadIndex)->isAutomatable());
}

TEST_F (ParameterWrapperTest, HostChangesReachTheProcessorAndAreNotEchoed)
{
    auto output = wrap (TestProcessor::outputLevelIndex);
    HostRecorder host;
    output->addListener (&host);

    // JUCE's setValue does not notify listeners by itself, so anything the recorder hears here
    // would come from the wrapper passing the change back.
    output->setValue (0.5f);
    EXPECT_FLOAT_EQ (processor->getParameterValue (TestProcessor::outputLevelIndex), -16.0f);
    EXPECT_FLOAT_EQ (output->getValue(), 0.5f);

    // Even inside an open gesture the host's own change is not sent back.
    processor->setParameterValueAsGesture (TestProcessor::attackTimeIndex, 20.0f);
    // The test calls the wrapper's gesture callbacks directly, in place of the processor, to hold
    // a gesture open around the host's change.
    output->parameterGestureBegan (TestProcessor::outputLevelIndex);
    output->setValue (0.25f);
    output->parameterGestureEnded (TestProcessor::outputLevelIndex);
    EXPECT_TRUE (host.values.empty());
    // The recorder is declared after the wrapper and is destroyed first, so it has to be removed
    // while both still exist.
    output->removeListener (&host);
}

TEST_F (ParameterWrapperTest, EveryChangeNotFromTheHostReachesItInsideAGesture)
{
    auto output = wrap (TestProcessor::outputLevelIndex);
    auto attack = wrap (TestProcessor::attackTimeIndex);
    HostRecorder outputHost, attackHost;
    output->addListener (&outputHost);
    attack->addListener (&attackHost);

    processor->setParameterValueAsGesture (TestProcessor::outputLevelIndex, -8.0f);
    EXPECT_EQ (outputHost.gestures, (std::vector<bool> { true, false }));
    ASSERT_EQ (outputHost.values.size(), 1u);
    // -8 dB lies at (-8 + 32) / 32 = 0.75: the host hears the normalised value, while the
    // processor keeps the plain one.
    EXPECT_FLOAT_EQ (outputHost.values[0], 0.75f);
    EXPECT_FLOAT_EQ (processor->getParameterValue (TestProcessor::outputLevelIndex), -8.0f);
    // Both wrappers are attached to one processor, so each must ignore changes that carry the
    // other's index.
    EXPECT_TRUE (attackHost.values.empty());
    EXPECT_TRUE (attackHost.gestures.empty());

    // Outside a gesture, whoever sent it but the host: a gesture of its own.
    const void* processorAsSender = static_cast<vexo::audio::BaseAudioProcessor*> (processor.get());
    for (const void* sender : { static_cast<const void*> (nullptr), processorAsSender })
    {
        // Clearing the logs does not affect the registration, since the recorder stays at the same
        // address.
        outputHost = {};
        // The two rounds use different values, so the second one is a real change as well.
        processor->setParameterValue (TestProcessor::outputLevelIndex, sender == nullptr ? -4.0f : -2.0f, sender, true);
        EXPECT_EQ (outputHost.gestures, (std::vector<bool> { true, false }));
        ASSERT_EQ (outputHost.values.size(), 1u);
    }

    // Gestures opened twice on one parameter (a control's and a preset load's) are one host gesture.
    outputHost = {};
    // Traced as a nesting depth: this call opens 1, the gesture below goes to 2 and back to 1, and
    // the first end after it reaches 0. Only the steps from 0 to 1 and from 1 to 0 are passed to
    // the host.
    output->parameterGestureBegan (TestProcessor::outputLevelIndex);
    processor->setParameterValueAsGesture (TestProcessor::outputLevelIndex, -1.0f);
    EXPECT_EQ (outputHost.gestures, (std::vector<bool> { true }));
    output->parameterGestureEnded (TestProcessor::outputLevelIndex);
    output->parameterGestureEnded (TestProcessor::outputLevelIndex); // one end too many changes nothing
    EXPECT_EQ (outputHost.gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (outputHost.values.size(), 1u);

    output->removeListener (&outputHost);
    attack->removeListener (&attackHost);
}

TEST_F (ParameterWrapperTest, SharesOwnershipAndUnregistersWhenDeleted)
{
    // A weak pointer watches the processor's lifetime without extending it.
    std::weak_ptr<TestProcessor> weak = processor;
    auto output = wrap (TestProcessor::outputLevelIndex);
    auto attack = wrap (TestProcessor::attackTimeIndex);

    // A deleted host parameter must no longer hear the processor.
    output.reset();
    // This change has no expectation of its own: a wrapper still registered after its deletion
    // would be called through a dangling pointer here.
    processor->setParameterValueAsGesture (TestProcessor::outputLevelIndex, -3.0f);

    processor.reset();
    // The fixture has let go and the first wrapper is gone, so the remaining wrapper alone keeps
    // the processor alive. Deleting it must release the last reference.
    ASSERT_FALSE (weak.expired());
    attack.reset();
    EXPECT_TRUE (weak.expired());
}

// Text entry on the real product's nine host parameters, as a host uses it: the text shown for a value
// must read back to the value shown, with or without its unit.
class ProductParameterTextTest : public vexo::test::WrapperFixture
{
protected:
    std::unique_ptr<juce::AudioProcessor> plugin { vexo::PluginFactory::createPlugin() };

    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        for (auto* candidate : plugin->getParameters())
            if (candidate->getName (100) == name)
                return *candidate;
        // A fatal assertion cannot be used in a function that returns a value. The failure is
        // recorded, and the first parameter is returned so that the caller still gets a valid
        // reference.
        ADD_FAILURE() << "no parameter " << name;
        return *plugin->getParameters()[0];
    }

    /** The unit of the processor's own description, which hosts see only as the end of the texts. */
    juce::String unitOf (juce::AudioProcessorParameter& host) const
    {
        // Both casts are to references, so an unexpected type throws std::bad_cast instead of
        // yielding a null pointer.
        const auto& adapter = dynamic_cast<vexo::ProcessorWrapper&> (*plugin);
        const auto index = dynamic_cast<ParameterWrapper&> (host).getParameterIndex();
        return vexo::Utf8Text::toJuceString (adapter.getProcessor()->getParameterInfo (index).unit);
    }
};

TEST_F (ProductParameterTextTest, EveryShownTextReadsBackToTheValueItShows)
{
    const float values[] = { 0.0f, 0.013f, 0.25f, 1.0f / 3.0f, 0.5f, 0.777f, 0.99f, 1.0f };
    ASSERT_EQ (plugin->getParameters().size(), 9);
    // Proves that the unit lookup works; if it returned nothing, the unit checks in the loop would
    // be skipped unnoticed.
    ASSERT_EQ (unitOf (parameter ("Output level")), "dB");

    for (auto* host : plugin->getParameters())
        for (const auto value : values)
        {
            const auto text = host->getText (value, 0);
            SCOPED_TRACE (host->getName (100) + " at " + juce::String (value) + ": \"" + text + "\"");
            EXPECT_EQ (text, text.trim());
            // Texts are compared because display rounds the value: one third of the output range
            // is -21.333..., shown as "-21.33 dB". Reading that gives a slightly different value,
            // which must show the same text.
            EXPECT_EQ (host->getText (host->getValueForText (text), 0), text);

            const auto unit = unitOf (*host);
            if (unit.isNotEmpty())
            {
                ASSERT_TRUE (text.endsWith (" " + unit));
                // Removing "dB" from "-16.00 dB" leaves a blank at the end, which trim takes away.
                const auto number = text.dropLastCharacters (unit.length()).trim();
                EXPECT_EQ (host->getText (host->getValueForText (number), 0), text);
                // The unit also has to be accepted without a blank and in capitals, as in
                // "-16.00DB".
                EXPECT_EQ (host->getText (host->getValueForText (number + unit.toUpperCase()), 0), text);
            }
        }
}

TEST_F (ProductParameterTextTest, ReadsWordsNumbersAndUnitsAndKeepsTheValueForNonsense)
{
    struct Case
    {
        const char* parameter;
        // UTF-8 bytes, needed for the typographic minus.
        const char* text;
        // For text that cannot be read this is the parameter's current value, which is still its
        // default because no case sets anything.
        const char* expectedText; // what the value read shows
    };
    // Defaults: output level -1 dB, oversampling 4, Auto-Release on.
    const Case cases[] = {
        { "Auto-Release", "Off", "Off" },
        { "Auto-Release", " on ", "On" },
        { "Auto-Release", "0", "Off" },
        { "Auto-Release", "maybe", "On" },
        { "Oversampling", "4", "4" },
        { "Oversampling", "2", "2" },
        { "Oversampling", "2.6", "3" },
        { "Output level", "-6.5 dB", "-6.50 dB" },
        { "Output level", "-6.5dB", "-6.50 dB" },
        { "Output level", "-6,5", "-6.50 dB" },
        { "Output level", "\xe2\x88\x92" "3", "-3.00 dB" }, // typographic minus
        { "Output level", "+0", "0.00 dB" },
        { "Output level", "12 dB", "0.00 dB" }, // beyond the range: the nearest end
        { "Output level", "-1e3", "-32.00 dB" },
        { "Output level", "loud", "-1.00 dB" },
        { "Output level", "", "-1.00 dB" },
        { "Output level", "-6 ms", "-1.00 dB" },
        { "Output level", "1e999999999", "-1.00 dB" },
        { "Output level", "nan", "-1.00 dB" },
        { "Output level", "-inf", "-1.00 dB" },
        { "Output level", "1,000.5", "-1.00 dB" },
        { "Attack time", "2.5", "2.50 ms" },
        { "Peak channel linking", "75 %", "75.0 %" },
        { "Peak channel linking", "75%", "75.0 %" },
    };

    for (const auto& textCase : cases)
    {
        auto& host = parameter (textCase.parameter);
        // getValueForText only converts and leaves the parameter alone, so the cases do not depend
        // on their order. A number out of range is moved to the nearest end, whereas a wrong unit,
        // mixed separators or a number too large to represent keeps the current value.
        EXPECT_EQ (host.getText (host.getValueForText (juce::String::fromUTF8 (textCase.text)), 0), textCase.expectedText)
            << textCase.parameter << " \"" << textCase.text << "\"";
    }
}

TEST_F (ProductParameterTextTest, ShowsNoTrailingBlankWithoutAUnit)
{
    EXPECT_EQ (parameter ("Oversampling").getText (1.0f, 0), "4");
    EXPECT_EQ (parameter ("Auto-Release").getText (1.0f, 0), "On");
    EXPECT_EQ (parameter ("Output level").getText (0.5f, 0), "-16.00 dB");
}

TEST_F (ProductParameterTextTest, ReadsNumbersTheSameUnderALocaleWithADecimalComma)
{
    // Hosts may switch the C and C++ locales of the whole process.
    const std::string previousC = std::setlocale (LC_ALL, nullptr);
    // Both locales are saved, because setting a named C++ locale globally switches the C locale as
    // well.
    const auto previousCpp = std::locale();
    try
    {
        std::locale::global (std::locale ("de_DE.UTF-8"));
    }
    catch (const std::runtime_error&)
    {
        // The locale's constructor throws before the global one is replaced, so there is nothing
        // to restore on this path.
        GTEST_SKIP() << "no German locale installed";
    }

    // All conversions run while the German locale is active; the results are checked only after it
    // has been put back.
    auto& attack = parameter ("Attack time");
    const auto fromPoint = attack.getValueForText ("2.5 ms");
    const auto fromComma = attack.getValueForText ("2,5 ms");
    const auto shown = attack.getText (fromPoint, 0);

    std::locale::global (previousCpp);
    // Comes after the C++ locale, whose restoring can itself change the C locale.
    std::setlocale (LC_ALL, previousC.c_str());

    EXPECT_FLOAT_EQ (fromPoint, (2.5f - 0.01f) / 499.99f);
    EXPECT_FLOAT_EQ (fromComma, fromPoint);
    EXPECT_EQ (shown, "2.50 ms");
}
} // namespace
