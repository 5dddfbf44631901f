// The host's audio thread must never wait on the heap. The built modules are loaded as a host loads them and every
// malloc and free inside their process calls is counted, from the first call after prepare on: at block
// sizes from 1 to 4096 and a sequence that varies, blocks longer than the host announced among them, at each
// oversampling factor, with no and the longest look-ahead, with the editor closed and open (its meters are fed on the
// audio thread and drained on the message thread), and with output channels that the host shares or leaves out.

#include "tests/integration/BuiltModules.h"
#include "tests/support/AllocationCounter.h"
#include "tools/harness/DirectProcessCall.h"
#include "tools/harness/EditorWindow.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/TestSignal.h"
#include "tools/harness/X11Display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using vexo::harness::HostedPlugin;
using vexo::test::ScopedAllocationCounter;
using vexo::test::builtModule;

constexpr double sampleRate = 48000.0;

struct BlockSizes
{
    const char* name;
    std::vector<int> cycle; ///< the block sizes, one after another and again from the start
    int announced = 0;      ///< the block size the host announces; 0 for the largest of the cycle
};

const std::vector<int> varyingSizes { 64, 1, 511, 4096, 17, 128, 2048, 3, 333, 1024, 32, 4095 };

// Hosts do send longer blocks than they announced: the modules process them in pieces of the announced size.
const BlockSizes longerThanAnnounced[] = {
    { "4096 after announcing 512", { 4096 }, 512 },
    { "varying after announcing 128", varyingSizes, 128 },
};

const BlockSizes blockSizes[] = {
    { "1", { 1 } },        { "16", { 16 } },   { "32", { 32 } },     { "64", { 64 } },
    { "128", { 128 } },    { "512", { 512 } }, { "4096", { 4096 } }, { "varying", varyingSizes },
    longerThanAnnounced[0], longerThanAnnounced[1],
};

/** The output channel lists a host passes: a buffer per channel, or the first channel's buffer also for the second
    (hosts do that for an output they do not use), or none for the second. */
enum class OutputChannels
{
    separate,
    shared,
    missing
};

struct Setting
{
    const char* oversampling;
    const char* lookAheadMs;
};

const Setting settings[] = { { "1", "0" }, { "1", "30" }, { "2", "0" }, { "2", "30" }, { "4", "0" }, { "4", "30" } };

struct Format
{
    const char* name;
    bool editorOpen;
};

void PrintTo (const Format& format, std::ostream* stream)
{
    *stream << format.name << (format.editorOpen ? " with the editor open" : " with the editor closed");
}

class AudioThreadHeapTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        if (GetParam().editorOpen && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "the editor needs a display";

        juce::String error;
        const bool isVst3 = juce::String (GetParam().name) == "VST3";
        plugin = HostedPlugin::load (builtModule (isVst3 ? "VST3" : "VST2"), sampleRate, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        signal = vexo::harness::makeHotTestSignal (sampleRate, 1.0, 12.0f);
    }

    void TearDown() override
    {
        // Closing the editor may leave a request of JUCE's host on a window the module just destroyed; hosts count
        // such errors instead of ending.
        vexo::harness::X11Display::countErrorsInsteadOfExiting();
        window.reset();
        vexo::harness::X11Display::countErrorsInsteadOfExiting();
        vexo::harness::pumpMessages (20);
        plugin.reset();
    }

    void openEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->getInstance().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window = std::make_unique<vexo::harness::EditorWindow> (std::move (editor));
        vexo::harness::X11Display::countErrorsInsteadOfExiting();
    }

    static void skipUnlessHeapCallsAreCounted()
    {
        if (! ScopedAllocationCounter::isAvailable())
            GTEST_SKIP() << "heap calls are not counted in sanitizer builds";
    }

    /** Prepares for the announced size, then plays at least half a second and 100 blocks on an audio thread of its
        own while this thread runs the message loop and calls whileWaiting between its turns; the heap calls of every
        process call. When asked, played gets what the output channels' buffers held after each call, one block after
        the other (made here, before the audio thread starts). */
    template <typename WhileWaiting>
    long heapCallsWhilePlaying (const BlockSizes& sizes, double seconds, OutputChannels outputChannels,
                                WhileWaiting&& whileWaiting, juce::AudioBuffer<float>* played = nullptr)
    {
        const int largest = *std::max_element (sizes.cycle.begin(), sizes.cycle.end());
        plugin->setBlockSize (sizes.announced > 0 ? sizes.announced : largest);
        plugin->prepare();

        const auto enoughPlayed = [&] (int blocks, int samples) {
            return blocks >= 100 && samples >= (int) (sampleRate * seconds);
        };
        if (played != nullptr)
        {
            int blocks = 0, samples = 0;
            for (; ! enoughPlayed (blocks, samples); ++blocks)
                samples += sizes.cycle[(size_t) blocks % sizes.cycle.size()];
            played->setSize (plugin->getInstance().getMainBusNumOutputChannels(), samples);
        }

        std::atomic<long> heapCalls { 0 };
        std::atomic<bool> done { false };
        std::thread audioThread ([&] {
            vexo::harness::DirectProcessCall call (*plugin);
            juce::AudioBuffer<float> input (call.getNumInputChannels(), largest), output (call.getNumOutputChannels(), largest);
            std::vector<float*> outputs (output.getArrayOfWritePointers(), output.getArrayOfWritePointers() + output.getNumChannels());
            if (outputs.size() > 1 && outputChannels != OutputChannels::separate)
                outputs[1] = outputChannels == OutputChannels::shared ? outputs[0] : nullptr;
            const int length = signal.getNumSamples();
            int position = 0;
            for (int blocks = 0, index = 0; ! enoughPlayed (blocks, position); ++blocks)
            {
                const int size = sizes.cycle[(size_t) index];
                index = (index + 1) % (int) sizes.cycle.size();
                for (int filled = 0; filled < size;)
                {
                    const int count = std::min (size - filled, length - position % length);
                    for (int channel = 0; channel < input.getNumChannels(); ++channel)
                        input.copyFrom (channel, filled, signal, channel, position % length, count);
                    filled += count;
                    position += count;
                }

                {
                    const ScopedAllocationCounter counter;
                    call.process (input.getArrayOfWritePointers(), outputs.data(), size);
                    heapCalls += counter.heapCalls();
                }
                if (played != nullptr)
                    for (int channel = 0; channel < played->getNumChannels(); ++channel)
                        played->copyFrom (channel, position - size, output, channel, 0, size);
            }
            done = true;
        });

        while (! done.load())
        {
            vexo::harness::pumpMessages (5);
            whileWaiting();
        }
        audioThread.join();
        plugin->release();
        return heapCalls.load();
    }

    long heapCallsWhilePlaying (const BlockSizes& sizes, OutputChannels outputChannels = OutputChannels::separate,
                                juce::AudioBuffer<float>* played = nullptr)
    {
        return heapCallsWhilePlaying (sizes, 0.5, outputChannels, [] {}, played);
    }

    std::unique_ptr<HostedPlugin> plugin;
    std::unique_ptr<vexo::harness::EditorWindow> window;
    juce::AudioBuffer<float> signal;
};

TEST_P (AudioThreadHeapTest, ProcessingMakesNoHeapCallsAtAnyBlockSizeOrSetting)
{
    skipUnlessHeapCallsAreCounted();
    if (GetParam().editorOpen)
        openEditor();

    for (const auto& setting : settings)
    {
        juce::String error;
        ASSERT_TRUE (plugin->setParameterFromText ("Oversampling", setting.oversampling, error)) << error;
        ASSERT_TRUE (plugin->setParameterFromText ("Look-ahead time", setting.lookAheadMs, error)) << error;
        for (const auto& sizes : blockSizes)
            EXPECT_EQ (heapCallsWhilePlaying (sizes), 0)
                << "Oversampling " << setting.oversampling << ", look-ahead " << setting.lookAheadMs
                << " ms, blocks of " << sizes.name;
    }
}

// Automation as a DAW sends it while it plays at low latency: every parameter, the oversampling factor and the
// look-ahead among them, changes again and again on another thread.
TEST_P (AudioThreadHeapTest, AutomatingEveryParameterWhilePlayingShortBlocksMakesNoHeapCalls)
{
    skipUnlessHeapCallsAreCounted();
    if (GetParam().editorOpen)
        openEditor();

    juce::Random random (3);
    const auto parameters = plugin->getInstance().getParameters();
    const BlockSizes blocksOf64 { "64", { 64 } };
    const auto heapCalls = heapCallsWhilePlaying (blocksOf64, 2.0, OutputChannels::separate, [&] {
        for (auto* parameter : parameters)
            if (parameter != plugin->getInstance().getBypassParameter())
                parameter->setValue (random.nextFloat());
    });
    EXPECT_EQ (heapCalls, 0);
}

// An output channel that the host shares with another or leaves out needs a buffer of the module's own; the block,
// however much longer than announced, must not outgrow it, and what reaches the host's buffers is what separate
// channels get: on a shared buffer the second channel's output, which is written last. A VST3 bus with a null channel
// breaks the format's rules and is silent as a whole. In sanitizer builds the outputs are compared without counting
// heap calls, so that an overrun shows there.
TEST_P (AudioThreadHeapTest, SharedOrMissingOutputChannelsMakeNoHeapCallsAndTheSameOutput)
{
    if (GetParam().editorOpen)
        openEditor();

    const BlockSizes announcedBlocks { "512", { 512 } };
    for (const auto* sizes : { &announcedBlocks, &longerThanAnnounced[0], &longerThanAnnounced[1] })
    {
        juce::AudioBuffer<float> separate, played;
        heapCallsWhilePlaying (*sizes, OutputChannels::separate, &separate);
        ASSERT_EQ (separate.getNumChannels(), 2);
        ASSERT_GT (separate.getMagnitude (1, 0, separate.getNumSamples()), 0.5f);

        for (const auto outputChannels : { OutputChannels::shared, OutputChannels::missing })
        {
            SCOPED_TRACE (std::string (outputChannels == OutputChannels::shared ? "shared" : "missing")
                          + " second output channel, blocks of " + sizes->name);
            const auto heapCalls = heapCallsWhilePlaying (*sizes, outputChannels, &played);
            if (ScopedAllocationCounter::isAvailable())
            {
                EXPECT_EQ (heapCalls, 0);
            }

            const bool silent = outputChannels == OutputChannels::missing && juce::String (GetParam().name) == "VST3";
            const int expectedChannel = outputChannels == OutputChannels::shared ? 1 : 0;
            ASSERT_EQ (played.getNumSamples(), separate.getNumSamples());
            for (int i = 0; i < played.getNumSamples(); ++i)
                ASSERT_EQ (played.getSample (0, i), silent ? 0.0f : separate.getSample (expectedChannel, i)) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, AudioThreadHeapTest,
                          ::testing::Values (Format { "VST3", false }, Format { "VST2", false }, Format { "VST3", true },
                                             Format { "VST2", true }),
                          [] (const auto& format) {
                              return std::string (format.param.name) + (format.param.editorOpen ? "EditorOpen" : "EditorClosed");
                          });
} // namespace
