// Host automation from another thread while the audio thread processes, and a host preparing again while the module
// may still be telling it a latency the last blocks found: run under ThreadSanitizer (-DVEXO_SANITIZE=thread) these
// show any data race between the parameter path, the processing path and the latency reports.

#include "tests/integration/BuiltModules.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/TestSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#if defined(__SANITIZE_THREAD__)
// JUCE's VST2 hosting, on the host's side: the module tells the host of a new latency (audioMasterIOChanged) from its
// message thread, on Linux a thread of the module's own, and JUCE's hosting handles the call right there. It reads the
// module's initial delay and sets its own copy of the latency on that thread, unordered with what it does on its own
// thread: it sets that copy there too when it prepares, and the module writes the initial delay anew while it is
// prepared. A real host takes such a callback to its own thread. What the module does is ordered: it writes the
// initial delay before it posts the notification, never after (the plain VST2 host of HostTeardownTest reads it on
// the notifying thread, and no suppression covers that host).
extern "C" const char* __tsan_default_suppressions()
{
    return "race:juce::VSTPluginInstance::handleCallback\n";
}
#endif

namespace
{
using vexo::harness::HostedPlugin;
using vexo::test::builtModule;

class PluginThreadTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P (PluginThreadTest, AutomatingEveryParameterWhileProcessingStaysSound)
{
    juce::String error;
    auto plugin = HostedPlugin::load (builtModule (GetParam()),
                                      48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepare();

    const auto signal = vexo::harness::makeHotTestSignal (48000.0, 0.5, 12.0f);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> nonFinite { false };

    std::thread audioThread ([&] {
        juce::AudioBuffer<float> block (2, 256);
        for (int start = 0; ! stop.load(); start = (start + 256) % (signal.getNumSamples() - 256))
        {
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, signal, channel, start, 256);
            plugin->renderBlock (block, blocks.load() % 7 == 3);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (block.getSample (channel, i)))
                        nonFinite = true;
            ++blocks;
        }
    });

    // At least 200 rounds of automation, and on until the audio thread has processed 50 blocks beside them: on a loaded
    // machine, under ThreadSanitizer, it may process fewer in the rounds' time (ending after 60 s in any case).
    constexpr int minimumBlocks = 50;
    std::atomic<bool> automationDone { false };
    std::thread automationThread ([&] {
        juce::Random random (7);
        const auto parameters = plugin->getInstance().getParameters();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        for (int round = 0; round < 200 || (blocks.load() < minimumBlocks && std::chrono::steady_clock::now() < deadline);
             ++round)
        {
            for (auto* parameter : parameters)
                if (parameter != plugin->getInstance().getBypassParameter())
                    parameter->setValue (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        automationDone = true;
    });

    // The message thread keeps running too: VST3 hosts deliver controller updates and latency changes there.
    while (! automationDone.load())
        vexo::harness::pumpMessages (20);

    automationThread.join();
    stop = true;
    audioThread.join();

    EXPECT_GE (blocks.load(), minimumBlocks);
    EXPECT_FALSE (nonFinite.load());
}

// Blocks find a new latency (the look-ahead and the oversampling automated between them) and the module tells the host
// from its message thread, which for a VST2 module on Linux is a thread of the module's own; the host then prepares
// again on its thread. Once the messages are through, the host must hold the latency of the settings as they are,
// the one that preparing once more (with nothing left to tell) gives, not a report the blocks found before.
TEST_P (PluginThreadTest, PreparingAgainWhileALatencyIsBeingToldKeepsTheNewLatency)
{
    juce::String error;
    auto plugin = HostedPlugin::load (builtModule (GetParam()), 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepare();

    auto* lookAhead = plugin->findParameter ("Look-ahead time");
    auto* oversampling = plugin->findParameter ("Oversampling");
    ASSERT_NE (lookAhead, nullptr);
    ASSERT_NE (oversampling, nullptr);

    const auto signal = vexo::harness::makeHotTestSignal (48000.0, 0.1, 12.0f);
    juce::Random random (11);
    for (int round = 0; round < 30; ++round)
    {
        std::thread audioThread ([&] {
            juce::AudioBuffer<float> block (2, 256);
            for (int index = 0; index < 6; ++index)
            {
                lookAhead->setValue (random.nextFloat());
                oversampling->setValue (random.nextFloat());
                for (int channel = 0; channel < 2; ++channel)
                    block.copyFrom (channel, 0, signal, channel, index * 256, 256);
                plugin->renderBlock (block, false);
            }
        });
        audioThread.join();
        // Sometimes the module's timer has told the host before preparing, sometimes not.
        vexo::harness::pumpMessages (random.nextInt (3) * 10);

        plugin->prepare();
        const int afterPreparing = plugin->getReportedLatency();
        plugin->prepare();
        ASSERT_EQ (afterPreparing, plugin->getReportedLatency()) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginThreadTest, ::testing::Values ("VST3", "VST2"),
                          [] (const auto& parameter) { return parameter.param; });
} // namespace
