// What a VST3 host's buses bring in each process call, against the layout the host negotiated: called directly, as
// the host calls it. Ardour asks a plug-in on a mono track for mono and prepares it so, then keeps passing both
// channels of its bus; a damaged or hostile host may pass any count at all.

#include "tests/integration/BuiltModules.h"
#include "tests/support/AllocationCounter.h"
#include "tools/harness/DirectProcessCall.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/TestSignal.h"
#include "tools/harness/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using vexo::harness::DirectProcessCall;
using vexo::harness::HostedPlugin;
using vexo::test::ScopedAllocationCounter;

constexpr double rate = 48000.0;
constexpr int announcedBlockSize = 512;
constexpr float untouched = 0.25f; // what the output holds before a call

class Vst3HostBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = HostedPlugin::load (vexo::test::builtModule ("VST3"), rate, announcedBlockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_FALSE (plugin->isVst2());
    }

    /** Prepares afresh and plays the input's first channels in blocks of blockLength through a direct process call
        whose buses bring busChannels channels each (the layout's own count when 0), the further ones on the first
        channel's buffers when asked. The output holds busChannels channels, set to `untouched` before the first
        call; heapCalls gets the process calls' heap calls. */
    juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& input, int busChannels, int blockLength,
                                   long& heapCalls, bool furtherChannelsOnTheFirstsBuffer = false)
    {
        plugin->prepare();
        DirectProcessCall call (*plugin);
        if (busChannels > 0)
            call.announceChannels (busChannels, busChannels);

        const int length = input.getNumSamples();
        juce::AudioBuffer<float> output (call.getNumOutputChannels(), length);
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (output.getWritePointer (channel), untouched, length);

        std::vector<float*> inputs ((size_t) call.getNumInputChannels()), outputs ((size_t) call.getNumOutputChannels());
        heapCalls = 0;
        for (int start = 0; start < length; start += blockLength)
        {
            for (size_t channel = 0; channel < inputs.size(); ++channel)
                inputs[channel] = const_cast<float*> (input.getReadPointer ((int) channel, start));
            for (size_t channel = 0; channel < outputs.size(); ++channel)
                outputs[channel] = output.getWritePointer ((int) channel, start);
            for (size_t channel = 1; furtherChannelsOnTheFirstsBuffer && channel < outputs.size(); ++channel)
            {
                inputs[channel] = inputs[0];
                outputs[channel] = outputs[0];
            }

            const ScopedAllocationCounter counter;
            call.process (inputs.data(), outputs.data(), std::min (blockLength, length - start));
            heapCalls += counter.heapCalls();
        }
        return output;
    }

    std::unique_ptr<HostedPlugin> plugin;
};

struct BusWidthCase
{
    const char* name;
    juce::AudioChannelSet layout;
    int busChannels;
    bool processed; // false: the whole bus is silent
};

// Pieces of another length than the announced blocks round a few sums differently, by a millionth of full scale
// at most (as in the modules' test of longer blocks).
TEST_F (Vst3HostBusTest, ABusWiderThanTheLayoutHasItsFirstChannelsProcessedAndTheOthersCleared)
{
    const BusWidthCase cases[] = {
        { "mono layout, stereo bus (Ardour's mono track)", juce::AudioChannelSet::mono(), 2, true },
        { "mono layout, bus of 8", juce::AudioChannelSet::mono(), 8, true },
        { "stereo layout, bus of 3", juce::AudioChannelSet::stereo(), 3, true },
        { "stereo layout, mono bus", juce::AudioChannelSet::stereo(), 1, false },
    };
    const auto input = vexo::harness::makeHotTestSignal (rate, 1.0, 12.0f, 8);

    for (const auto& busCase : cases)
    {
        SCOPED_TRACE (busCase.name);
        ASSERT_TRUE (plugin->useMainLayout (busCase.layout));
        const int used = busCase.layout.size();
        long heapCalls = 0;
        const auto reference = play (input, 0, announcedBlockSize, heapCalls);
        ASSERT_EQ (reference.getNumChannels(), used);
        // Limited, not silent: the signal 12 dB over full scale comes out near the -1 dB output level.
        ASSERT_GT (vexo::harness::peakMagnitude (reference), 0.5f);

        for (int blockLength : { announcedBlockSize, 3 * announcedBlockSize })
        {
            SCOPED_TRACE ("blocks of " + std::to_string (blockLength));
            const auto output = play (input, busCase.busChannels, blockLength, heapCalls);
            ASSERT_EQ (output.getNumChannels(), busCase.busChannels);
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
            {
                const bool carriesTheLayout = busCase.processed && channel < used;
                const auto peak = output.getMagnitude (channel, 0, output.getNumSamples());
                ASSERT_EQ (peak > 0.5f, carriesTheLayout) << "channel " << channel << " peaks at " << peak;
                for (int i = 0; i < output.getNumSamples(); ++i)
                    ASSERT_NEAR (output.getSample (channel, i), carriesTheLayout ? reference.getSample (channel, i) : 0.0f,
                                 2.0e-6f)
                        << "channel " << channel << ", sample " << i;
            }
            if (ScopedAllocationCounter::isAvailable())
            {
                EXPECT_EQ (heapCalls, 0);
            }
        }
    }
}

// Hosts hand a channel they do not use the buffer of one they do: it carries that channel's output, not silence.
TEST_F (Vst3HostBusTest, AFurtherChannelOnTheBufferOfALayoutChannelKeepsItsOutput)
{
    ASSERT_TRUE (plugin->useMainLayout (juce::AudioChannelSet::mono()));
    const auto input = vexo::harness::makeHotTestSignal (rate, 0.5, 12.0f, 8);
    long heapCalls = 0;
    const auto reference = play (input, 0, announcedBlockSize, heapCalls);
    ASSERT_GT (vexo::harness::peakMagnitude (reference), 0.5f);

    const auto output = play (input, 2, announcedBlockSize, heapCalls, true);
    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), reference.getSample (0, i)) << "sample " << i;
    EXPECT_EQ (output.getMagnitude (1, 0, output.getNumSamples()), untouched) << "a channel no call was given";
}

struct AbsurdCountCase
{
    const char* name;
    int inputChannels, outputChannels;
    bool outputCleared; // false: the output counts cannot be walked, and the channels are left untouched
};

// Counts no channel list can hold: the call must neither walk nor sum them (two of the largest add up to a
// negative int). The two real output channels get no signal: cleared where the output's count can be walked,
// untouched where it cannot.
TEST_F (Vst3HostBusTest, AbsurdChannelCountsAreRefusedWithoutACrash)
{
    constexpr int largest = std::numeric_limits<int>::max();
    const AbsurdCountCase cases[] = {
        { "the largest count on both buses", largest, largest, false },
        { "the largest count on the input", largest, 2, true },
        { "the largest count on the output", 2, largest, false },
        { "a negative input count", -1, 2, true },
    };
    const auto input = vexo::harness::makeHotTestSignal (rate, 0.1, 12.0f);
    plugin->prepare();

    for (const auto& countCase : cases)
        for (int blockLength : { announcedBlockSize, 3 * announcedBlockSize })
        {
            SCOPED_TRACE (std::string (countCase.name) + ", a block of " + std::to_string (blockLength));
            DirectProcessCall call (*plugin);
            call.announceChannels (countCase.inputChannels, countCase.outputChannels);
            juce::AudioBuffer<float> output (2, blockLength);
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (output.getWritePointer (channel), untouched, blockLength);
            // Lists of two channels with no end marker behind them.
            float* inputs[] = { const_cast<float*> (input.getReadPointer (0)), const_cast<float*> (input.getReadPointer (1)) };
            float* outputs[] = { output.getWritePointer (0), output.getWritePointer (1) };
            call.process (inputs, outputs, blockLength);
            const float expected = countCase.outputCleared ? 0.0f : untouched;
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockLength; ++i)
                    ASSERT_EQ (output.getSample (channel, i), expected) << "channel " << channel << ", sample " << i;
        }
}
} // namespace
