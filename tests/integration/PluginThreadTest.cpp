// Host automation from another thread while the audio thread processes: run under ThreadSanitizer
// (-DVEXO_SANITIZE=thread) this shows any data race between the parameter path and the processing path.

#include "tests/integration/BuiltModules.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/TestSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#if defined(__SANITIZE_THREAD__)
// Races inside JUCE's latency reporting, not in our code: JUCE keeps the latency in a plain int that the
// processing callback sets (as its API allows) while the VST3 wrapper's host reads it on the message thread,
// and JUCE's VST2 wrapper on Linux calls the host back from a message thread of its own.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:juce::AudioProcessor::setLatencySamples\n"
           "race:juce::JuceVST3Component::getLatencySamples\n"
           "race:juce::VSTPluginInstance::handleCallback\n";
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

    std::atomic<bool> automationDone { false };
    std::thread automationThread ([&] {
        juce::Random random (7);
        const auto parameters = plugin->getInstance().getParameters();
        for (int round = 0; round < 200; ++round)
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

    EXPECT_GE (blocks.load(), 50);
    EXPECT_FALSE (nonFinite.load());
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginThreadTest, ::testing::Values ("VST3", "VST2"),
                          [] (const auto& parameter) { return parameter.param; });
} // namespace
