// Calls a host should not make but may: no announced block size or an absurd one, a sample rate no interface runs
// at, null pointers and a double-precision call the module never claimed. Each reaches the built module through its
// own entry points, as such a host calls them, and must end in limited output or silence, never in a crash.

#include "tests/integration/BuiltModules.h"
#include "tests/integration/PlainVst2Host.h"
#include "tests/support/AllocationCounter.h"
#include "tools/harness/DirectProcessCall.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/TestSignal.h"
#include "tools/harness/WavFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using vexo::harness::DirectProcessCall;
using vexo::harness::HostedPlugin;
using vexo::test::ScopedAllocationCounter;

constexpr double hostRate = 48000.0;
constexpr int saneBlockSize = 512;
constexpr float outputMarker = 0.25f; // what an output holds before a call
constexpr float outputCeiling = 0.8913f; // the default output level, -1 dBFS, with oversampling's margin below 1

class OddHostCallsTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = HostedPlugin::load (vexo::test::builtModule (GetParam()), hostRate, saneBlockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepare();
        call = std::make_unique<DirectProcessCall> (*plugin);
        input = vexo::harness::makeHotTestSignal (hostRate, 0.5, 12.0f);
    }

    bool isVst2() const { return std::string (GetParam()) == "VST2"; }

    /** Plays the input in blocks of blockLength into outputs that hold the outputMarker before each call; heapCalls gets
        the heap calls of every call but the first. */
    juce::AudioBuffer<float> play (int blockLength, long& heapCalls)
    {
        const int length = input.getNumSamples();
        juce::AudioBuffer<float> output (call->getNumOutputChannels(), length);
        std::vector<float*> inputs ((size_t) call->getNumInputChannels()), outputs ((size_t) call->getNumOutputChannels());
        heapCalls = 0;
        for (int start = 0; start < length; start += blockLength)
        {
            const int count = std::min (blockLength, length - start);
            for (size_t channel = 0; channel < outputs.size(); ++channel)
            {
                outputs[channel] = output.getWritePointer ((int) channel, start);
                juce::FloatVectorOperations::fill (outputs[channel], outputMarker, count);
            }
            for (size_t channel = 0; channel < inputs.size(); ++channel)
                inputs[channel] = const_cast<float*> (input.getReadPointer ((int) channel, start));

            const ScopedAllocationCounter counter;
            call->process (inputs.data(), outputs.data(), count);
            if (start > 0)
                heapCalls += counter.heapCalls();
        }
        return output;
    }

    std::unique_ptr<HostedPlugin> plugin;
    std::unique_ptr<DirectProcessCall> call;
    juce::AudioBuffer<float> input;
};

// An announcement of none (0 or below) is met as the default size, an absurd one as the longest block; blocks of
// any length are then cut by that size. Pieces of another length than the reference's round a few sums
// differently, by a millionth of full scale at most.
TEST_P (OddHostCallsTest, AnyAnnouncedBlockSizeLimitsEveryBlockWithoutHeapCalls)
{
    constexpr int largest = std::numeric_limits<std::int32_t>::max();
    for (int blockLength : { saneBlockSize, 8192 })
    {
        long heapCalls = 0;
        call->setUp (hostRate, saneBlockSize);
        const auto reference = play (blockLength, heapCalls);
        ASSERT_GT (vexo::harness::peakMagnitude (reference), 0.5f);

        for (int announced : { 0, -1, 600000000, largest })
        {
            SCOPED_TRACE ("announced " + std::to_string (announced) + ", blocks of " + std::to_string (blockLength));
            call->setUp (hostRate, announced);
            const auto output = play (blockLength, heapCalls);
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    ASSERT_NEAR (output.getSample (channel, i), reference.getSample (channel, i), 2.0e-6f)
                        << "channel " << channel << ", sample " << i;
            if (ScopedAllocationCounter::isAvailable())
            {
                EXPECT_EQ (heapCalls, 0);
            }
        }
    }
}

// Storage for look-ahead and filters grows with the rate: a rate beyond any interface, like none at all, is met with
// silence until the host sets a usable one again. Twice the fastest interface's rate still works.
TEST_P (OddHostCallsTest, ARateBeyondAnyInterfaceIsMetWithSilenceUntilAUsableOne)
{
    const double refused[] = { 1.0e9, 1.0e8, 1536001.0, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity() };
    long heapCalls = 0;
    for (const double refusedRate : refused)
    {
        SCOPED_TRACE ("a hostRate of " + std::to_string (refusedRate));
        call->setUp (refusedRate, saneBlockSize);
        const auto silence = play (saneBlockSize, heapCalls);
        EXPECT_EQ (vexo::harness::peakMagnitude (silence), 0.0f);

        for (const double usableRate : { hostRate, 1536000.0 })
        {
            call->setUp (usableRate, saneBlockSize);
            const auto limited = play (saneBlockSize, heapCalls);
            const auto peak = vexo::harness::peakMagnitude (limited);
            EXPECT_GT (peak, 0.5f) << "at " << usableRate << " Hz";
            EXPECT_LE (peak, outputCeiling) << "at " << usableRate << " Hz";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, OddHostCallsTest, ::testing::Values ("VST3", "VST2"),
                          [] (const auto& format) { return std::string (format.param); });

struct Vst2Call
{
    const char* name;
    std::function<void (DirectProcessCall&, juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)> make;
    float expectedPeakOfChannel0; // -1: not checked
    float expectedPeakOfChannel1; // -1: not checked; above 0: limited, between 0.5 and the ceiling
};

/** The input and the output as double-precision channel lists, the output copied back after the call. */
void processAsDoubles (DirectProcessCall& call, juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                       bool shareSecondOutput)
{
    juce::AudioBuffer<double> inputs, outputs;
    inputs.makeCopyOf (input);
    outputs.makeCopyOf (output);
    double* outputList[] = { outputs.getWritePointer (0), shareSecondOutput ? outputs.getWritePointer (0) : nullptr };
    call.processDouble (inputs.getArrayOfWritePointers(), outputList, input.getNumSamples());
    output.makeCopyOf (outputs);
}

// The VST3 module meets each of these with silence or a refusal already: its own checks are in Vst3HostBusTest.
TEST (OddVst2CallsTest, NullPointersAndADoublePrecisionCallEndInSilenceOrARefusal)
{
    juce::String error;
    auto plugin = HostedPlugin::load (vexo::test::builtModule ("VST2"), hostRate, saneBlockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepare();
    DirectProcessCall call (*plugin);
    ASSERT_EQ (call.getNumOutputChannels(), 2);
    auto input = vexo::harness::makeHotTestSignal (hostRate, 0.05, 12.0f);

    const Vst2Call processCalls[] = {
        { "processDoubleReplacing with the second output on the first's buffer",
          [] (auto& plugIn, auto& in, auto& out) { processAsDoubles (plugIn, in, out, true); }, 0.0f, -1.0f },
        { "processDoubleReplacing without a second output",
          [] (auto& plugIn, auto& in, auto& out) { processAsDoubles (plugIn, in, out, false); }, 0.0f, 0.25f },
        { "processReplacing with a null first input channel",
          [] (auto& plugIn, auto& in, auto& out) {
              float* inputs[] = { nullptr, in.getWritePointer (1) };
              plugIn.process (inputs, out.getArrayOfWritePointers(), in.getNumSamples());
          },
          0.0f, 1.0f },
        { "processReplacing without an input list",
          [] (auto& plugIn, auto& in, auto& out) {
              plugIn.process (nullptr, out.getArrayOfWritePointers(), in.getNumSamples());
          },
          0.0f, 0.0f },
        { "processReplacing without an output list",
          [] (auto& plugIn, auto& in, auto&) {
              plugIn.process (in.getArrayOfWritePointers(), nullptr, in.getNumSamples());
          },
          0.25f, 0.25f },
    };

    for (const auto& processCall : processCalls)
    {
        SCOPED_TRACE (processCall.name);
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (output.getWritePointer (channel), outputMarker, output.getNumSamples());

        // A few blocks: the latency queues give the first samples of a limited signal only after the look-ahead.
        for (int block = 0; block < 4; ++block)
            processCall.make (call, input, output);

        const float expected[] = { processCall.expectedPeakOfChannel0, processCall.expectedPeakOfChannel1 };
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto peak = output.getMagnitude (channel, 0, output.getNumSamples());
            if (expected[channel] == 1.0f)
            {
                EXPECT_GT (peak, 0.5f) << "channel " << channel;
                EXPECT_LE (peak, outputCeiling) << "channel " << channel;
            }
            else if (expected[channel] >= 0.0f)
            {
                EXPECT_EQ (peak, expected[channel]) << "channel " << channel;
            }
        }
    }

    struct NullPointerQuery
    {
        const char* name;
        int opCode;
    };
    const NullPointerQuery queries[] = {
        { "effCanDo", 51 },          { "effGetChunk", 23 },        { "effEditGetRect", 13 },
        { "effGetInputProperties", 33 }, { "effGetOutputProperties", 34 }, { "effGetParamLabel", 6 },
        { "effGetParamDisplay", 7 }, { "effGetProgramNameIndexed", 29 },
    };
    for (const auto& query : queries)
        EXPECT_EQ (call.dispatch (query.opCode, 0, 0, nullptr, 0.0f), 0) << query.name << " with a null result pointer";

    // Still alive and limiting.
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    for (int block = 0; block < 4; ++block)
        call.process (input.getArrayOfWritePointers(), output.getArrayOfWritePointers(), input.getNumSamples());
    EXPECT_GT (vexo::harness::peakMagnitude (output), 0.5f);
}

// A host of our own, which JUCE's hosting is not: the module asks its host for the time once for each piece it
// processes, so a block cut into pieces of one sample asks as often as it has samples.
TEST (OddVst2CallsTest, NoAnnouncedBlockSizeProcessesBlocksInPiecesOfTheDefaultSize)
{
    std::atomic<int> timeQueries { 0 };
    vexo::test::PlainVst2Host host (vexo::test::builtModule ("VST2"));
    host.open ([&timeQueries] (void*, int opCode, int, std::intptr_t, void*, float) -> std::intptr_t {
        if (opCode == vexo::test::vst24::audioMasterGetTime)
            ++timeQueries;
        return 0;
    });

    auto input = vexo::harness::makeHotTestSignal (hostRate, 0.1, 12.0f);
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    for (int announced : { 0, -1 })
        for (int blockLength : { 512, 4096 })
        {
            host.suspend();
            host.prepare (hostRate, announced);

            timeQueries = 0;
            host.process (input.getArrayOfWritePointers(), output.getArrayOfWritePointers(), blockLength);
            EXPECT_EQ (timeQueries.load(), (blockLength + 1023) / 1024)
                << "a block of " << blockLength << " after announcing " << announced;
        }

    host.suspend();
}
} // namespace
