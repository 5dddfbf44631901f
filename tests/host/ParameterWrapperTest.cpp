#include "engine/host/ParameterWrapper.h"
#include "tests/host/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using vexo::ParameterWrapper;
using vexo::test::TestProcessor;

// Records what the host would hear from one host parameter.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }

    std::vector<float> values;
    std::vector<bool> gestures;
};

class ParameterWrapperTest : public ::testing::Test
{
protected:
    std::shared_ptr<TestProcessor> processor = std::make_shared<TestProcessor>();

    std::unique_ptr<ParameterWrapper> wrap (int index) { return std::make_unique<ParameterWrapper> (processor, index); }
};

TEST_F (ParameterWrapperTest, MapsValuesLinearlyWithoutClamping)
{
    auto output = wrap (TestProcessor::outputLevelIndex);
    EXPECT_FLOAT_EQ (output->toNormalised (-16.0f), 0.5f);
    EXPECT_FLOAT_EQ (output->fromNormalised (0.25f), -24.0f);
    EXPECT_FLOAT_EQ (output->toNormalised (-48.0f), -0.5f);
    EXPECT_FLOAT_EQ (output->getDefaultValue(), 1.0f);

    auto attack = wrap (TestProcessor::attackTimeIndex);
    EXPECT_FLOAT_EQ (attack->getValueForText ("2.5"), (2.5f - 0.01f) / 499.99f);
}

TEST_F (ParameterWrapperTest, MapsLogarithmicScaleThroughDecades)
{
    auto frequency = wrap (TestProcessor::frequencyIndex);
    EXPECT_NEAR (frequency->toNormalised (632.4555f), 0.5f, 1.0e-5f);
    EXPECT_NEAR (frequency->fromNormalised (0.0f), 20.0f, 1.0e-3f);
    EXPECT_NEAR (frequency->fromNormalised (1.0f), 20000.0f, 0.05f);
    EXPECT_NEAR (frequency->getDefaultValue(), (3.0f - std::log10 (20.0f)) / 3.0f, 1.0e-6f);
}

TEST_F (ParameterWrapperTest, DescribesTheParameterToTheHost)
{
    auto output = wrap (TestProcessor::outputLevelIndex);
    EXPECT_EQ (output->getName (100), "Output level");
    EXPECT_EQ (output->getName (4), "Outp");
    EXPECT_EQ (output->getName (0), "");
    EXPECT_EQ (output->getLabel(), "dB");
    EXPECT_EQ (output->getNumSteps(), 0x7FFFFFFF);
    EXPECT_TRUE (output->isAutomatable());
    EXPECT_EQ (output->getText (0.5f, 0), "-16.00 dB");
    EXPECT_EQ (output->getText (0.5f, 3), "-16");

    auto oversampling = wrap (TestProcessor::oversamplingIndex);
    EXPECT_TRUE (oversampling->isDiscrete());
    EXPECT_EQ (oversampling->getNumSteps(), 4);

    auto autoRelease = wrap (TestProcessor::autoReleaseIndex);
    EXPECT_EQ (autoRelease->getNumSteps(), 2);
    EXPECT_FALSE (autoRelease->isBoolean());

    EXPECT_FALSE (wrap (TestProcessor::lookAheadIndex)->isAutomatable());
}

TEST_F (ParameterWrapperTest, HostChangesReachTheProcessorAndAreNotEchoed)
{
    auto output = wrap (TestProcessor::outputLevelIndex);
    HostRecorder host;
    output->addListener (&host);

    output->setValue (0.5f);
    EXPECT_FLOAT_EQ (processor->getParameterValue (TestProcessor::outputLevelIndex), -16.0f);
    EXPECT_FLOAT_EQ (output->getValue(), 0.5f);

    // Even inside an open gesture the host's own change is not sent back.
    processor->setParameterValueAsGesture (TestProcessor::attackTimeIndex, 20.0f);
    output->parameterGestureBegan (TestProcessor::outputLevelIndex);
    output->setValue (0.25f);
    output->parameterGestureEnded (TestProcessor::outputLevelIndex);
    EXPECT_TRUE (host.values.empty());
    output->removeListener (&host);
}

TEST_F (ParameterWrapperTest, GestureEditsReachTheHostInsideTheirGestureOnly)
{
    auto output = wrap (TestProcessor::outputLevelIndex);
    auto attack = wrap (TestProcessor::attackTimeIndex);
    HostRecorder outputHost, attackHost;
    output->addListener (&outputHost);
    attack->addListener (&attackHost);

    processor->setParameterValueAsGesture (TestProcessor::outputLevelIndex, -8.0f);
    EXPECT_EQ (outputHost.gestures, (std::vector<bool> { true, false }));
    ASSERT_EQ (outputHost.values.size(), 1u);
    EXPECT_FLOAT_EQ (outputHost.values[0], 0.75f);
    EXPECT_FLOAT_EQ (processor->getParameterValue (TestProcessor::outputLevelIndex), -8.0f);
    EXPECT_TRUE (attackHost.values.empty());
    EXPECT_TRUE (attackHost.gestures.empty());

    // Outside a gesture, or sent by the processor itself, nothing reaches the host.
    processor->setParameterValue (TestProcessor::outputLevelIndex, -4.0f, nullptr, true);
    const void* processorAsSender = static_cast<vexo::audio::BaseAudioProcessor*> (processor.get());
    output->parameterGestureBegan (TestProcessor::outputLevelIndex);
    processor->setParameterValue (TestProcessor::outputLevelIndex, -2.0f, processorAsSender, true);
    output->parameterGestureEnded (TestProcessor::outputLevelIndex);
    EXPECT_EQ (outputHost.values.size(), 1u);

    output->removeListener (&outputHost);
    attack->removeListener (&attackHost);
}

TEST_F (ParameterWrapperTest, SharesOwnershipAndUnregistersWhenDeleted)
{
    std::weak_ptr<TestProcessor> weak = processor;
    auto output = wrap (TestProcessor::outputLevelIndex);
    auto attack = wrap (TestProcessor::attackTimeIndex);

    // A deleted host parameter must no longer hear the processor.
    output.reset();
    processor->setParameterValueAsGesture (TestProcessor::outputLevelIndex, -3.0f);

    processor.reset();
    ASSERT_FALSE (weak.expired());
    attack.reset();
    EXPECT_TRUE (weak.expired());
}

} // namespace
