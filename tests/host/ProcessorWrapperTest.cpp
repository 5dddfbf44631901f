/*
 * Puts a ProcessorWrapper around a TestProcessor and checks what a host gets from it: parameters,
 * names, versions, bus layouts and answers to VST2 queries. Other tests follow data the opposite
 * way, from the wrapper into the processor's properties. Tests that need a wrapper call
 * makeWrapper, which replaces the fixture's previous one, while the test keeps its own reference
 * to the processor. The last two tests check state that must survive a wrapper, so they destroy
 * one and then read back what it left.
 */
#include "engine/core/GlobalProperties.h"
#include "engine/host/ParameterWrapper.h"
#include "engine/settings/Localization.h"
#include "engine/settings/PersistedSettings.h"
#include "engine/host/ProcessorWrapper.h"
#include "tests/host/TestProcessor.h"
#include "tests/host/WrapperFixture.h"

#include <gtest/gtest.h>

namespace
{
using vexo::ProcessorWrapper;
using vexo::test::TestProcessor;

class ProcessorWrapperTest : public vexo::test::WrapperFixture
{
protected:
    // Held here as well as by the wrapper, so a test can still inspect it when the wrapper is
    // gone. GoogleTest builds a new fixture object for each test, so changed ranges or properties
    // do not leak into the next.
    std::shared_ptr<TestProcessor> processor = std::make_shared<TestProcessor>();
};

TEST_F (ProcessorWrapperTest, CreatesOneHostParameterPerExistingProcessorParameter)
{
    makeWrapper (processor);
    const auto& hostParameters = wrapper->getParameters();
    // Asserted, not just expected, because element 4 is read below.
    ASSERT_EQ (hostParameters.size(), 6);

    std::vector<int> indices;
    for (auto* parameter : hostParameters)
        indices.push_back (dynamic_cast<vexo::ParameterWrapper&> (*parameter).getParameterIndex());
    // The null slot at processor index 4 gets no host parameter, so from there on the two
    // numberings differ: host position 4 holds processor index 5.
    EXPECT_EQ (indices, (std::vector<int> { 0, 1, 2, 3, 5, 6 }));
    EXPECT_EQ (wrapper->getParameterWrapper (TestProcessor::emptyIndex), nullptr);
    EXPECT_EQ (wrapper->getParameterWrapper (TestProcessor::lookAheadIndex), hostParameters[4]);
    EXPECT_EQ (hostParameters[4]->getName (100), "Look-ahead time");
}

TEST_F (ProcessorWrapperTest, NamesVersionsAndSuiteProperty)
{
    makeWrapper (processor);
    EXPECT_EQ (wrapper->getName(), "Vexo Digital Zentil");
    EXPECT_EQ (wrapper->getProductName(), "Zentil");
    EXPECT_EQ (wrapper->getMajorVersion(), 1);
    // One byte per version part: 1.0.59 gives 1 * 0x10000 + 0 * 0x100 + 59 (0x3B) = 0x1003B.
    EXPECT_EQ (wrapper->getPackedVersion(), 0x1003B);
    EXPECT_EQ (processor->getProperty<std::string> (ProcessorWrapper::suiteNamePropertyId, std::string()), "Orbelle");
    EXPECT_EQ (wrapper->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (wrapper->acceptsMidi());
    EXPECT_FALSE (wrapper->producesMidi());
    EXPECT_FALSE (wrapper->hasEditor());
    EXPECT_EQ (wrapper->getProcessor(), processor);

    // A major version of -1 means it is taken from the version text: "7" gives 7 without any dot,
    // and "v2.0" gives 0 because it does not begin with a digit. An explicit 3 wins over the 1 in
    // "1.0.59".
    makeWrapper (processor, stereoBuses(), "Zentil", -1, "7");
    EXPECT_EQ (wrapper->getMajorVersion(), 7);
    makeWrapper (processor, stereoBuses(), "Zentil", -1, "v2.0");
    EXPECT_EQ (wrapper->getMajorVersion(), 0);
    makeWrapper (processor, stereoBuses(), "Zentil", 3, "1.0.59");
    EXPECT_EQ (wrapper->getMajorVersion(), 3);
}

TEST_F (ProcessorWrapperTest, CountsInstancesAndReleasesTheProcessorWithTheLastReference)
{
    // The counter is static, so the test compares against its starting value.
    const int before = ProcessorWrapper::numInstances;
    std::weak_ptr<TestProcessor> weak = processor;
    makeWrapper (processor);
    // Built directly, since makeWrapper would destroy the first wrapper before making another.
    auto second = std::make_unique<ProcessorWrapper> (processor, "Orbelle", "Zentil", 1, "1.0.59", -1, stereoBuses());
    EXPECT_EQ (ProcessorWrapper::numInstances, before + 2);
    second.reset();
    wrapper.reset();
    EXPECT_EQ (ProcessorWrapper::numInstances, before);
    EXPECT_EQ (ProcessorWrapper::sharedTheme, nullptr);

    // This drops the test's own reference. If a destroyed wrapper had left one behind, the weak
    // pointer would not expire.
    processor.reset();
    EXPECT_TRUE (weak.expired());
}

TEST_F (ProcessorWrapperTest, PassesTrackPropertiesToTheProcessor)
{
    makeWrapper (processor);
    juce::AudioProcessor::TrackProperties track;
    // The three bytes are one UTF-8 character (U+266F). CharPointer_UTF8 is needed because
    // juce::String treats a plain char pointer as ASCII. The property must come back with the same
    // bytes.
    track.name = juce::String (juce::CharPointer_UTF8 ("Bass \xe2\x99\xaf"));
    track.colour = juce::Colour (0x80112233);
    wrapper->updateTrackProperties (track);
    EXPECT_EQ (processor->getProperty<std::string> (ProcessorWrapper::trackNamePropertyId, std::string()), "Bass \xe2\x99\xaf");
    // The colour travels as a packed ARGB number, with its alpha of 0x80 kept.
    EXPECT_EQ (processor->getProperty<unsigned int> (ProcessorWrapper::trackColourPropertyId, 0u), 0x80112233u);
}

TEST_F (ProcessorWrapperTest, ParameterInfoChangeReachesTheHostParameter)
{
    makeWrapper (processor);
    auto* output = wrapper->getParameterWrapper (TestProcessor::outputLevelIndex);
    // With the range now -64 to 0, -32 lies at (-32 + 64) / 64 = 0.5. Under the old range of -32
    // to 0 it would give 0, so a stale range is noticed.
    processor->outputLevel.minValue = -64.0f;
    wrapper->parameterInfoChanged (TestProcessor::outputLevelIndex);
    EXPECT_FLOAT_EQ (output->toNormalised (-32.0f), 0.5f);
    // An index without a host parameter must be accepted quietly; the test passes if the call
    // returns.
    wrapper->parameterInfoChanged (TestProcessor::emptyIndex);
}

TEST_F (ProcessorWrapperTest, AnswersVst2Queries)
{
    makeWrapper (processor);
    // Writable arrays, because JUCE's handler takes this argument as a non-const void pointer.
    char exact[] = "wantsChannelCountNotifications";
    char longer[] = "wantsChannelCountNotificationsNow";
    char other[] = "bypass";
    EXPECT_EQ (wrapper->handleVstPluginCanDo (0, 0, exact, 0.0f), 1);
    // The longer text begins with the supported one, so comparing only a prefix would wrongly
    // answer 1.
    EXPECT_EQ (wrapper->handleVstPluginCanDo (0, 0, longer, 0.0f), 0);
    EXPECT_EQ (wrapper->handleVstPluginCanDo (0, 0, other, 0.0f), 0);
    EXPECT_EQ (wrapper->handleVstPluginCanDo (0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ (wrapper->handleVstManufacturerSpecific (1, 2, other, 0.0f), 0);
}

TEST_F (ProcessorWrapperTest, AcceptsTheProductsLayoutsInThisHost)
{
    makeWrapper (processor);
    using Set = juce::AudioChannelSet;
    // The first inner list holds the input buses and the second the outputs. The refused cases are
    // unequal channel sets and a second input bus.
    EXPECT_TRUE (wrapper->checkBusesLayoutSupported ({ { Set::stereo() }, { Set::stereo() } }));
    EXPECT_TRUE (wrapper->checkBusesLayoutSupported ({ { Set::create5point1() }, { Set::create5point1() } }));
    EXPECT_FALSE (wrapper->checkBusesLayoutSupported ({ { Set::stereo() }, { Set::mono() } }));
    EXPECT_FALSE (wrapper->checkBusesLayoutSupported ({ { Set::stereo(), Set::stereo() }, { Set::stereo() } }));
}

TEST_F (ProcessorWrapperTest, ConvertsChannelSetsToLayouts)
{
    const auto layout = ProcessorWrapper::toChannelLayout (juce::AudioChannelSet::create5point1(), 44100.0);
    // Each expected number is one above JUCE's channel type: left is 1 and becomes 2, centre is 3
    // and becomes 4, which is also the single entry for mono.
    EXPECT_EQ (layout.channelTypes, (std::vector<int> { 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (layout.sampleRate, 44100.0);
    ASSERT_EQ (layout.speakers.size(), 6u);
    EXPECT_EQ (layout.speakers[3]->label, "LFE");

    const auto mono = ProcessorWrapper::toChannelLayout (juce::AudioChannelSet::mono(), 48000.0);
    EXPECT_EQ (mono.channelTypes, (std::vector<int> { 4 }));
    // First-order ambisonics has (1 + 1) * (1 + 1) = 4 channels, each of type 0. The round
    // brackets matter: braces would make the two elements 4 and 0.
    EXPECT_EQ (ProcessorWrapper::toChannelLayout (juce::AudioChannelSet::ambisonic (1), 48000.0).channelTypes,
               (std::vector<int> (4, 0)));
}
TEST_F (ProcessorWrapperTest, ReadsAndStoresTheUiLanguageInThePropertiesFile)
{
    {
        // The inner scope closes this file object before the wrapper reads the same file.
        auto file = vexo::PersistedSettings::createPropertiesFile ("Orbelle", 1);
        file->setValue ("UI-Language", "zh-hant");
        ASSERT_TRUE (file->save());
    }
    makeWrapper (processor);
    EXPECT_EQ (vexo::localization::getCurrentLanguage(), vexo::localization::TraditionalChinese);

    vexo::localization::setCurrentLanguage ("de");
    wrapper.reset();
    // Opened anew after the wrapper is gone, so the value comes from what was stored on disk.
    const auto file = vexo::PersistedSettings::createPropertiesFile ("Orbelle", 1);
    EXPECT_EQ (file->getValue ("UI-Language"), "de");
    EXPECT_TRUE (file->getFile().isAChildOf (folder.getFile()));
}
TEST_F (ProcessorWrapperTest, EditorSettingsOutliveTheInstance)
{
    // Each key pairs a stored name with the property id used in the containers below.
    const std::list<vexo::SettingsKey> keys { { "Width", 4096 }, { "EnableTooltips", 4098 } };
    makeWrapper (processor);
    vexo::PropertyContainer closingEditor;
    closingEditor.setProperty (4096, 700, false);
    closingEditor.setProperty (4098, false, false);
    wrapper->saveUISettings (closingEditor, keys);
    wrapper.reset();

    makeWrapper (processor);
    vexo::PropertyContainer openingEditor;
    // These values differ from the saved ones (500 against 700, true against false), as do the
    // fallbacks passed to getProperty, so a load that does nothing fails the test.
    openingEditor.setProperty (4096, 500, false);
    openingEditor.setProperty (4098, true, false);
    wrapper->loadUISettings (openingEditor, keys);
    EXPECT_EQ (openingEditor.getProperty<int> (4096, 0), 700);
    EXPECT_FALSE (openingEditor.getProperty<bool> (4098, true));
}
} // namespace
