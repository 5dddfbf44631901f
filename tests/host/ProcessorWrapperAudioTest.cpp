#include "engine/host/ProcessorWrapper.h"
#include "engine/host/ScopedFlushToZero.h"
#include "tests/host/WrapperFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

namespace
{
using vexo::test::WrapperFixture;

/** A pass-through processor whose latency, output length and failures the test sets. */
class ScriptedProcessor : public vexo::audio::BaseAudioProcessor
{
public:
    vexo::audio::LatencyInfo getLatencyInfo() override
    {
        vexo::audio::LatencyInfo info;
        info.filterLatency = filterLatency;
        info.lookAheadLatency = lookAheadLatency;
        return info;
    }

    void reset() override { ++numResets; }

    bool prepare (const vexo::audio::ChannelLayout& input, const vexo::audio::ChannelLayout& output) override
    {
        ++numPrepares;
        return BaseAudioProcessor::prepare (input, output);
    }

    vexo::audio::Signal<float> process (const vexo::audio::Signal<float>& input, bool bypassed) override
    {
        controlWordInProcess = vexo::ScopedFlushToZero::getControlWord();
        ++numProcessCalls;
        if (filterLatencyAfterThisCall >= 0)
            filterLatency = std::exchange (filterLatencyAfterThisCall, -1);
        lastBypassed = bypassed;
        if (throwNext)
        {
            throwNext = false;
            throw std::runtime_error ("processing failed");
        }
        const int length = outputLength >= 0 ? outputLength : input.numSamples;
        const int channels = outputChannels > 0 ? outputChannels : input.numChannels;
        vexo::audio::Signal<float> output (channels, length, 0.0f);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < std::min (length, input.numSamples); ++i)
                output.getWritePointer (c)[i] = input.getReadPointer (c)[i];
        return output;
    }

    int filterLatency = 0;
    int lookAheadLatency = 0;
    /** A setting that changes the filter latency while a call processes, as automation can between two pieces. */
    int filterLatencyAfterThisCall = -1;
    int outputLength = -1;
    int outputChannels = 0;
    bool throwNext = false;
    bool lastBypassed = false;
    int numResets = 0;
    int numPrepares = 0;
    int numProcessCalls = 0;
    std::uint32_t controlWordInProcess = 0;
};

class ProcessorWrapperAudio : public WrapperFixture
{
protected:
    ProcessorWrapperAudio()
    {
        processor = std::make_shared<ScriptedProcessor>();
        makeWrapper (processor);
    }

    /** Feeds a running ramp (sample n of the stream has value n + 1, right channel negated) in blocks
        of the given length and returns what came out of the left channel. */
    std::vector<float> runRamp (int blockLength, bool bypassed = false)
    {
        juce::AudioBuffer<float> buffer (2, blockLength);
        for (int i = 0; i < blockLength; ++i)
        {
            buffer.setSample (0, i, static_cast<float> (rampPosition + i + 1));
            buffer.setSample (1, i, -static_cast<float> (rampPosition + i + 1));
        }
        rampPosition += blockLength;
        juce::MidiBuffer midi;
        if (bypassed)
            wrapper->processBlockBypassed (buffer, midi);
        else
            wrapper->processBlock (buffer, midi);
        lastBuffer = buffer;
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + blockLength };
    }

    /** The ramp delayed by delay samples over positions start … start + length − 1. */
    static std::vector<float> expectedRamp (int start, int length, int delay)
    {
        std::vector<float> values;
        for (int n = start; n < start + length; ++n)
            values.push_back (n - delay >= 0 ? static_cast<float> (n - delay + 1) : 0.0f);
        return values;
    }

    std::shared_ptr<ScriptedProcessor> processor;
    int rampPosition = 0;
    juce::AudioBuffer<float> lastBuffer;
};

TEST_F (ProcessorWrapperAudio, ReportsLatencyAndPassesAudioWithoutFilterLatency)
{
    processor->lookAheadLatency = 240;
    wrapper->prepareToPlay (48000.0, 512);
    EXPECT_EQ (wrapper->getLatencySamples(), 240);
    EXPECT_EQ (processor->inputLayout.getNumChannels(), 2);
    EXPECT_EQ (processor->inputLayout.sampleRate, 48000.0);
    EXPECT_EQ (processor->maximumBlockSize, 512);

    EXPECT_EQ (runRamp (512), expectedRamp (0, 512, 0));
    EXPECT_EQ (lastBuffer.getSample (1, 10), -11.0f);

    // Preparing again with the same layout does not prepare the processor again, but resets it.
    const int prepares = processor->numPrepares;
    const int resets = processor->numResets;
    wrapper->prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor->numPrepares, prepares);
    EXPECT_EQ (processor->numResets, resets + 1);
    wrapper->prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor->numPrepares, prepares + 1);
}

TEST_F (ProcessorWrapperAudio, FilterLatencyChangeReprimesQueuesAndDelaysTheOutput)
{
    processor->lookAheadLatency = 100;
    wrapper->prepareToPlay (48000.0, 256);
    EXPECT_EQ (runRamp (256), expectedRamp (0, 256, 0));

    // Oversampling switched on: the next block resets, primes with F zeros and reports F + look-ahead.
    processor->filterLatency = 37;
    const int resets = processor->numResets;
    rampPosition = 0;
    EXPECT_EQ (runRamp (256), expectedRamp (0, 256, 37));
    EXPECT_EQ (processor->numResets, resets + 1);
    EXPECT_EQ (wrapper->getLatencySamples(), 137);
    EXPECT_EQ (runRamp (256), expectedRamp (256, 256, 37));

    // Switched off again: the queues are dropped and the delay goes.
    processor->filterLatency = 0;
    rampPosition = 0;
    EXPECT_EQ (runRamp (64), expectedRamp (0, 64, 0));
    EXPECT_EQ (wrapper->getLatencySamples(), 100);
}

// A host block longer than announced is processed in pieces; a setting changed during the first piece must find the
// queues primed for its latency in the second, not one host block later.
TEST_F (ProcessorWrapperAudio, ALatencyChangeWithinASplitBlockTakesEffectFromTheNextPiece)
{
    processor->lookAheadLatency = 100;
    wrapper->prepareToPlay (48000.0, 128);
    const int resets = processor->numResets;
    processor->filterLatencyAfterThisCall = 16;

    const auto output = runRamp (256);

    // The first piece passes straight through; the second comes after the 16 zeros the queues were primed with.
    auto expected = expectedRamp (0, 128, 0);
    expected.insert (expected.end(), 16, 0.0f);
    for (int n = 128; n < 256 - 16; ++n)
        expected.push_back (static_cast<float> (n + 1));
    EXPECT_EQ (output, expected);
    EXPECT_EQ (processor->numResets, resets + 1);
    EXPECT_EQ (wrapper->getLatencySamples(), 116);
}

/** Counts the latency changes the adapter tells the framework; one of them may take its time, as a host told of it
    may. */
class LatencyReportListener : public juce::AudioProcessorListener
{
public:
    std::atomic<int> reports { 0 };
    std::atomic<bool> dwellInNext { false }, dwelling { false };

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.latencyChanged)
            return;
        ++reports;
        if (dwellInNext.exchange (false))
        {
            dwelling = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            dwelling = false;
        }
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
};

/** Runs the message loop (this thread's) until done() holds, for at most limitMs. */
template <typename Condition>
void pumpUntil (Condition done, juce::uint32 limitMs = 2000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + limitMs;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

// A format wrapper whose host can no longer be told stops the latency timer from the host's thread: the call returns
// once a report under way on the message thread has ended, and no report follows until the timer is resumed.
TEST_F (ProcessorWrapperAudio, StoppedLatencyReportsEndTheOneUnderWayAndMakeNoMore)
{
    processor->lookAheadLatency = 100;
    wrapper->prepareToPlay (48000.0, 64);
    LatencyReportListener listener;
    wrapper->addListener (&listener);
    const auto blockFindsLatency = [this] (int latency) {
        processor->lookAheadLatency = latency;
        std::thread audioThread ([this] { runRamp (64); }); // found off the message thread: the timer tells it
        audioThread.join();
    };

    blockFindsLatency (200);
    listener.dwellInNext = true;
    std::atomic<bool> stopped { false }, reportEndedFirst { false };
    std::thread hostThread ([&] {
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (! listener.dwelling.load() && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        wrapper->stopLatencyReports();
        reportEndedFirst = ! listener.dwelling.load();
        stopped = true;
    });
    pumpUntil ([&] { return stopped.load(); });
    hostThread.join();
    EXPECT_TRUE (reportEndedFirst);
    EXPECT_EQ (listener.reports.load(), 1);

    blockFindsLatency (300);
    pumpUntil ([] { return false; }, 100); // five ticks of the timer
    EXPECT_EQ (listener.reports.load(), 1) << "reported after the timer was stopped";
    EXPECT_EQ (wrapper->getLatencySamples(), 200);

    wrapper->resumeLatencyReports();
    pumpUntil ([&] { return listener.reports.load() == 2; });
    EXPECT_EQ (wrapper->getLatencySamples(), 300);
    wrapper->removeListener (&listener);
}

TEST_F (ProcessorWrapperAudio, BlockLengthChangesKeepTheDelayWithoutRepriming)
{
    processor->filterLatency = 64;
    wrapper->prepareToPlay (48000.0, 512);
    wrapper->reset();
    const int resets = processor->numResets;

    int position = 0;
    for (int length : { 512, 128, 512, 1, 300 })
    {
        EXPECT_EQ (runRamp (length), expectedRamp (position, length, 64)) << "block of " << length;
        position += length;
    }
    EXPECT_EQ (processor->numResets, resets);
}

TEST_F (ProcessorWrapperAudio, ShortOutputLeavesTheBlockSilentAndKeepsItsSamples)
{
    processor->filterLatency = 16;
    wrapper->prepareToPlay (48000.0, 128);
    wrapper->reset();

    EXPECT_EQ (runRamp (128), expectedRamp (0, 128, 16));
    processor->outputLength = 100; // queue holds 16 + 100 < 128 samples: silent block
    EXPECT_EQ (runRamp (128), std::vector<float> (128, 0.0f));
    processor->outputLength = -1;
    // The 116 queued samples come first, then the new block follows without a gap.
    const auto next = runRamp (128);
    EXPECT_EQ (std::vector<float> (next.begin(), next.begin() + 16), expectedRamp (128, 16, 16));
    EXPECT_EQ (next[16], 129.0f);
    EXPECT_EQ (next[115], 228.0f);
    EXPECT_EQ (next[116], 257.0f);
}

TEST_F (ProcessorWrapperAudio, ShortOutputWithoutFilterLatencyIsPaddedWithSilence)
{
    wrapper->prepareToPlay (48000.0, 64);
    processor->outputLength = 40;
    const auto output = runRamp (64);
    EXPECT_EQ (std::vector<float> (output.begin(), output.begin() + 40), expectedRamp (0, 40, 0));
    EXPECT_EQ (std::vector<float> (output.begin() + 40, output.end()), std::vector<float> (24, 0.0f));
}

TEST_F (ProcessorWrapperAudio, BypassTakesTheSameRoad)
{
    processor->filterLatency = 8;
    wrapper->prepareToPlay (48000.0, 64);
    wrapper->reset();
    EXPECT_EQ (runRamp (64, true), expectedRamp (0, 64, 8));
    EXPECT_TRUE (processor->lastBypassed);
    EXPECT_EQ (runRamp (64, false), expectedRamp (64, 64, 8));
    EXPECT_FALSE (processor->lastBypassed);
}

TEST_F (ProcessorWrapperAudio, AnExceptionGivesOneSilentBlockAndRestoresTheControlWord)
{
    wrapper->prepareToPlay (48000.0, 64);
    const auto callersWord = vexo::ScopedFlushToZero::getControlWord();
    vexo::ScopedFlushToZero::setControlWord (callersWord & ~vexo::ScopedFlushToZero::flushModes);
    const auto wordBefore = vexo::ScopedFlushToZero::getControlWord();

    processor->throwNext = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ (runRamp (64), std::vector<float> (64, 0.0f));
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "processing failed");
    EXPECT_EQ (lastBuffer.getSample (1, 3), 0.0f);
    EXPECT_EQ (vexo::ScopedFlushToZero::getControlWord(), wordBefore);

    EXPECT_EQ (runRamp (64), expectedRamp (64, 64, 0));
#if defined(__SSE__) || defined(_M_X64)
    EXPECT_EQ (processor->controlWordInProcess & vexo::ScopedFlushToZero::flushModes, vexo::ScopedFlushToZero::flushModes);
#endif
    EXPECT_EQ (vexo::ScopedFlushToZero::getControlWord(), wordBefore);
    vexo::ScopedFlushToZero::setControlWord (callersWord);
}

TEST_F (ProcessorWrapperAudio, OneProcessorChannelFeedsEveryChannelOfTheBus)
{
    wrapper->prepareToPlay (48000.0, 32);
    processor->outputChannels = 1;
    runRamp (32);
    EXPECT_EQ (lastBuffer.getSample (0, 5), 6.0f);
    EXPECT_EQ (lastBuffer.getSample (1, 5), 6.0f);
}

TEST_F (ProcessorWrapperAudio, MissingInputPreparesOneChannelAndSilencesBlocks)
{
    makeWrapper (processor, vexo::ProcessorWrapper::BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo()));
    wrapper->prepareToPlay (48000.0, 32);
    EXPECT_EQ (processor->inputLayout.getNumChannels(), 1);
    EXPECT_EQ (processor->outputLayout.getNumChannels(), 1);

    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    wrapper->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 32), 0.0f);
}

TEST_F (ProcessorWrapperAudio, EmptyBlocksDoNothingAndRestoreTheControlWord)
{
    processor->filterLatency = 16;
    processor->lookAheadLatency = 100;
    wrapper->prepareToPlay (48000.0, 64);
    wrapper->reset();
    EXPECT_EQ (runRamp (64), expectedRamp (0, 64, 16));

    const auto callersWord = vexo::ScopedFlushToZero::getControlWord();
    vexo::ScopedFlushToZero::setControlWord (callersWord & ~vexo::ScopedFlushToZero::flushModes);
    const auto wordBefore = vexo::ScopedFlushToZero::getControlWord();
    const int calls = processor->numProcessCalls;
    const int resets = processor->numResets;

    // A latency change waits for a block with samples: an empty one neither reads it nor resets.
    processor->filterLatency = 40;
    processor->lookAheadLatency = 200;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> noSamples (2, 0);
    wrapper->processBlock (noSamples, midi);
    wrapper->processBlockBypassed (noSamples, midi);
    EXPECT_EQ (vexo::ScopedFlushToZero::getControlWord(), wordBefore);
    vexo::ScopedFlushToZero::setControlWord (callersWord);

    EXPECT_EQ (processor->numProcessCalls, calls);
    EXPECT_EQ (processor->numResets, resets);
    EXPECT_EQ (wrapper->getLatencySamples(), 116);

    // The stream goes on as though the empty blocks never came.
    processor->filterLatency = 16;
    processor->lookAheadLatency = 100;
    EXPECT_EQ (runRamp (64), expectedRamp (64, 64, 16));
}
/** Two input buses (main and side chain): the output is the side chain on every channel, plus
    the main input's first channel times 1000, so that both bus offsets in the host buffer show. */
class SideChainProcessor : public vexo::audio::BaseAudioProcessor
{
public:
    SideChainProcessor() { maxNumInputBuses = 2; }

    void processBuses (const std::vector<vexo::audio::Signal<float>>& inputs, std::vector<vexo::audio::Signal<float>>& outputs,
                       bool) override
    {
        ++numCalls;
        const auto& main = inputs.at (0);
        const auto& sideChain = inputs.at (1);
        vexo::audio::Signal<float> output (main.numChannels, main.numSamples);
        for (int c = 0; c < main.numChannels; ++c)
            for (int i = 0; i < main.numSamples; ++i)
                output.getWritePointer (c)[i] = sideChain.getReadPointer (0)[i] + 1000.0f * main.getReadPointer (0)[i];
        outputs.push_back (output);
    }

    int numCalls = 0;
};

TEST_F (ProcessorWrapperAudio, SeveralBusesGoThroughProcessBusesWithTheirOwnChannels)
{
    auto sideChain = std::make_shared<SideChainProcessor>();
    makeWrapper (sideChain, vexo::ProcessorWrapper::BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Side chain", juce::AudioChannelSet::mono(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true));
    wrapper->prepareToPlay (48000.0, 16);

    juce::AudioBuffer<float> buffer (3, 16);
    for (int i = 0; i < 16; ++i)
    {
        buffer.setSample (0, i, 1.0f);
        buffer.setSample (1, i, 2.0f);
        buffer.setSample (2, i, static_cast<float> (i));
    }
    juce::MidiBuffer midi;
    wrapper->processBlock (buffer, midi);
    EXPECT_EQ (sideChain->numCalls, 1);
    EXPECT_EQ (buffer.getSample (0, 5), 1005.0f);
    EXPECT_EQ (buffer.getSample (1, 7), 1007.0f);
}

TEST_F (ProcessorWrapperAudio, OutputBusesWithoutASignalAreSilenced)
{
    auto sideChain = std::make_shared<SideChainProcessor>();
    makeWrapper (sideChain, vexo::ProcessorWrapper::BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Side chain", juce::AudioChannelSet::mono(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Aux", juce::AudioChannelSet::mono(), true));
    wrapper->prepareToPlay (48000.0, 8);
    juce::AudioBuffer<float> buffer (3, 8);
    for (int channel = 0; channel < 3; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 3.0f, 8);
    juce::MidiBuffer midi;
    wrapper->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 0), 3003.0f);
    EXPECT_EQ (buffer.getSample (2, 0), 0.0f); // the second output bus got no signal
}
} // namespace
