/*
 * Tests the finished plug-in as a host sees it, with a new instance from PluginFactory for each
 * test. The tests cover its identity, its parameters and programs, the independence of instances,
 * the saved state and the audio path. The audio tests call prepareToPlay before processing, then
 * check that the output stays bounded for extreme input and that an impulse comes out exactly as
 * late as the reported latency. That latency changes with the oversampling parameter, but only
 * once blocks have been processed.
 */
#include "engine/host/ParameterWrapper.h"
#include "engine/host/PluginFactory.h"
#include "engine/host/ProcessorWrapper.h"
#include "engine/host/ZentilProcessor.h"
#include "tests/host/WrapperFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using vexo::ProcessorWrapper;

class PluginFactoryTest : public vexo::test::WrapperFixture
{
protected:
    std::unique_ptr<juce::AudioProcessor> plugin { vexo::PluginFactory::createPlugin() };
    // Gives access to what the general JUCE interface lacks, such as the packed version and the
    // inner processor. A plug-in of another type would throw here.
    ProcessorWrapper& adapter() { return dynamic_cast<ProcessorWrapper&> (*plugin); }
};

TEST_F (PluginFactoryTest, BuildsTheProductWithItsIdentity)
{
    EXPECT_EQ (plugin->getName(), "Vexo Digital Zentil");
    // Version 1.0.59 with one byte for each part; 59 is 0x3B.
    EXPECT_EQ (adapter().getPackedVersion(), 0x1003B);
    EXPECT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());

    auto processor = adapter().getProcessor();
    const vexo::Uuid expectedId { 0x328e1182u, 0xba46u, 0x447du, { 0x8e, 0xbe, 0x2c, 0x5f, 0x20, 0x9a, 0xae, 0xe6 } };
    EXPECT_EQ (processor->getProcessorId(), expectedId);
    // The first three fields are stored as little-endian numbers, so 0x328e1182 begins with 82 11
    // 8E 32. The last eight bytes keep their written order.
    const unsigned char expectedBytes[16] = { 0x82, 0x11, 0x8E, 0x32, 0x46, 0xBA, 0x7D, 0x44,
                                              0x8E, 0xBE, 0x2C, 0x5F, 0x20, 0x9A, 0xAE, 0xE6 };
    const auto id = processor->getProcessorId();
    // The byte order above holds for little-endian machines only.
    if (! juce::ByteOrder::isBigEndian())
    {
        EXPECT_EQ (std::memcmp (&id, expectedBytes, 16), 0);
    }
    // The text has one group for the last eight bytes, with no dash after "8ebe". Presets carry
    // this same text as their processor-id, so a change of format would change what they store.
    EXPECT_EQ (id.toString(), "328e1182-ba46-447d-8ebe2c5f209aaee6");

    // The settings manager is a second interface of the same processor object, reached by a cast
    // across its bases.
    auto* manager = dynamic_cast<vexo::ProcessorSettingsManager*> (processor.get());
    ASSERT_NE (manager, nullptr);
    const auto preset = manager->createPresetXml ("Test");
    ASSERT_NE (preset->getChildByName ("ParameterSettings"), nullptr);
    EXPECT_EQ (preset->getChildByName ("ParameterSettings")->getStringAttribute ("processor-id").toStdString(), id.toString());
}

TEST_F (PluginFactoryTest, OffersNineHostParametersAndTheProgramList)
{
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 9);
    const char* names[] = { "Input level", "Output level", "Attack time", "Release time", "Look-ahead time",
                            "Peak channel linking", "Compressor channel linking", "Oversampling", "Auto-Release" };
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), names[i]);
        // Index 4, the look-ahead time, is the only parameter a host may not automate.
        EXPECT_EQ (parameters[i]->isAutomatable(), i != 4) << names[i];
    }
    EXPECT_EQ (parameters[7]->getNumSteps(), 4);
    EXPECT_EQ (parameters[8]->getNumSteps(), 2);

    ASSERT_GE (plugin->getNumPrograms(), 1);
    EXPECT_EQ (plugin->getProgramName (0), "Reset");
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
}

TEST_F (PluginFactoryTest, EveryCallYieldsAnIndependentInstance)
{
    std::unique_ptr<juce::AudioProcessor> second { vexo::PluginFactory::createPlugin() };
    auto& other = dynamic_cast<ProcessorWrapper&> (*second);
    EXPECT_NE (other.getProcessor(), adapter().getProcessor());
    plugin->getParameters()[1]->setValue (0.5f);
    // The second instance still has its default of -1 dB, which is 31 / 32 = 0.96875 on the
    // normalised scale.
    EXPECT_NE (second->getParameters()[1]->getValue(), 0.5f);
}

TEST_F (PluginFactoryTest, ReportsTheDefaultLatencyAndKeepsHostileInputBounded)
{
    plugin->prepareToPlay (48000.0, 512);
    // The latency exceeds one block of 512 samples, so input from one block is still coming out
    // during later ones.
    EXPECT_EQ (plugin->getLatencySamples(), 542);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            // The phase runs on over block borders, giving a continuous sine at eight times full
            // scale. The right channel gets it inverted.
            const float hot = 8.0f * std::sin (0.05f * static_cast<float> (block * 512 + i));
            // Every block carries one NaN on the left and one infinity on the right, so the
            // processor has to recover again and again, not just once.
            buffer.setSample (0, i, i == 100 ? std::numeric_limits<float>::quiet_NaN() : hot);
            buffer.setSample (1, i, i == 200 ? std::numeric_limits<float>::infinity() : -hot);
        }
        plugin->processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
            {
                const float sample = buffer.getSample (channel, i);
                // Finiteness is checked first and fatally, so the first bad sample ends the test
                // and names its place.
                ASSERT_TRUE (std::isfinite (sample)) << "block " << block << " sample " << i;
                ASSERT_LE (std::abs (sample), 1.0f);
            }
    }
}

// A host's announced block size goes into products of the block size, the oversampling factor and the channel count:
// an absurd one is met with storage for the longest block the limiter prepares for, and longer blocks come in pieces.
TEST_F (PluginFactoryTest, AnAbsurdAnnouncedBlockSizeStillPreparesAndProcesses)
{
    // 1000 samples more than the largest block the limiter prepares for, so the first call below
    // cannot be handled in one piece.
    juce::AudioBuffer<float> buffer (2, vexo::audio::BaseAudioProcessor::largestBlockSize + 1000);
    juce::MidiBuffer midi;
    // Even the smaller size overflows a 32-bit int once multiplied by an oversampling factor of 4:
    // 2,400,000,000 is above 2,147,483,647.
    for (const int announced : { 600'000'000, std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (announced);
        plugin->prepareToPlay (48000.0, announced);
        EXPECT_EQ (plugin->getLatencySamples(), 542);

        // The first block fills the look-ahead and the filters; the second carries the limited signal throughout.
        for (const int length : { buffer.getNumSamples(), 512 })
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (channel, i, 4.0f * std::sin (0.01f * static_cast<float> (i + channel)));
            // This buffer only refers to the first samples of the larger one; nothing is copied,
            // and processing writes into that storage.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, length);
            plugin->processBlock (block, midi);
            const auto peak = block.getMagnitude (0, length);
            EXPECT_LE (peak, 1.0f) << "a block of " << length;
            // The lower bound rules out passing with silence, which would meet the upper limit
            // just as well.
            EXPECT_GT (peak, 0.5f) << "a block of " << length;
        }
    }
}

TEST_F (PluginFactoryTest, StateRoundTripsThroughTheHostChunk)
{
    plugin->getParameters()[2]->setValue (0.25f);
    juce::MemoryBlock chunk;
    plugin->getStateInformation (chunk);
    // The last three terms are the preset name field: 8 bytes of id, 4 of length and 5 for the
    // letters of "Reset".
    EXPECT_EQ (chunk.getSize(), 12u + 76u + 8u + 4u + 5u);

    std::unique_ptr<juce::AudioProcessor> second { vexo::PluginFactory::createPlugin() };
    second->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_FLOAT_EQ (second->getParameters()[2]->getValue(), plugin->getParameters()[2]->getValue());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    // Saving the restored state must reproduce the chunk byte for byte, including the program name
    // at its end.
    EXPECT_EQ (again, chunk);
}
/** Sends an impulse through the plug-in in blocks whose lengths cycle through blockLengths and
    returns the position of the output's largest magnitude. */
int measureImpulseDelay (juce::AudioProcessor& plugin, std::initializer_list<int> blockLengths, int totalLength)
{
    juce::MidiBuffer midi;
    // The result stays -1 if the output is silent throughout, which can never equal a latency.
    int position = 0, peakPosition = -1;
    float peak = 0.0f;
    // The length is tested only after a whole cycle, so more may be processed than asked: 512 +
    // 128 + 333 + 1 = 974 samples per cycle make five cycles, or 4870 samples, for 4000.
    while (position < totalLength)
        for (int length : blockLengths)
        {
            juce::AudioBuffer<float> buffer (2, length);
            buffer.clear();
            // Only the very first block holds the impulse. As it sits at position 0, the position
            // of the peak is itself the delay.
            if (position == 0)
            {
                buffer.setSample (0, 0, 0.5f);
                buffer.setSample (1, 0, 0.5f);
            }
            plugin.processBlock (buffer, midi);
            // The strict comparison keeps the earliest of equally large samples.
            for (int i = 0; i < length; ++i)
                if (std::abs (buffer.getSample (0, i)) > peak)
                {
                    peak = std::abs (buffer.getSample (0, i));
                    peakPosition = position + i;
                }
            position += length;
        }
    return peakPosition;
}

TEST_F (PluginFactoryTest, OutputDelayMatchesTheReportedLatencyAcrossBlockAndOversamplingChanges)
{
    plugin->prepareToPlay (48000.0, 512);
    // The lengths include a single sample and an odd number, so the delay must not depend on how
    // the signal is divided.
    EXPECT_EQ (measureImpulseDelay (*plugin, { 512, 128, 333, 1 }, 4000), plugin->getLatencySamples());

    // Oversampling from 4 to 2: the limiter switches inside the next block; the block after it
    // reports the new latency, resets and re-primes the queues.
    auto* oversampling = plugin->getParameters()[7];
    oversampling->setValueNotifyingHost (1.0f / 3.0f);
    // Still the old latency: setting the parameter alone changes nothing until a block has been
    // processed.
    const int before = plugin->getLatencySamples();
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (silence, midi);
    plugin->processBlock (silence, midi);
    const int after = plugin->getLatencySamples();
    EXPECT_NE (after, before);
    EXPECT_EQ (measureImpulseDelay (*plugin, { 256, 100 }, 4000), after);

    // The lowest of the four steps, which means an oversampling of 1. Again two blocks pass before
    // the new latency is measured.
    oversampling->setValueNotifyingHost (0.0f);
    plugin->processBlock (silence, midi);
    plugin->processBlock (silence, midi);
    EXPECT_EQ (measureImpulseDelay (*plugin, { 64 }, 2000), plugin->getLatencySamples());
    EXPECT_EQ (plugin->getLatencySamples(), 360);
}
} // namespace
