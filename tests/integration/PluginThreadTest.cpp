// Host automation from another thread while the audio thread processes, and a host preparing again while the module
// may still be telling it a latency the last blocks found: run under ThreadSanitizer (-DVEXO_SANITIZE=thread) these
// show any data race between the parameter path, the processing path and the latency reports.

#include "tests/integration/AwaitCondition.h"
#include "tests/integration/BuiltModules.h"
#include "tests/integration/PlainVst2Host.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/TestSignal.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// JUCE's VST2 hosting, on the host's side: the module tells the host of a new latency (audioMasterIOChanged) from its
// message thread, on Linux a thread of the module's own, and JUCE's hosting handles the call right there. It reads the
// module's initial delay and sets its own copy of the latency on that thread, unordered with what it does on its own
// thread: it sets that copy there too when it prepares, and the module writes the initial delay anew while it is
// prepared. A real host takes such a callback to its own thread. What the module does is ordered: it writes the
// initial delay before it posts the notification, atomically and in one order with the writes of the host's thread
// (the plain VST2 hosts of Vst2InitialDelayTest and HostTeardownTest read it on either thread, and no suppression
// covers them).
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

/** Runs every thread of this process on the processor the calling thread is on, and the given thread of the module at
    idle priority: that thread then runs only while the calling thread sleeps, and stops wherever it is when the
    calling thread wakes. Restores both. */
class ScopedModuleThreadBehindHost
{
public:
    explicit ScopedModuleThreadBehindHost (pid_t moduleThreadToHold) : moduleThread (moduleThreadToHold)
    {
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET ((size_t) sched_getcpu(), &one);
        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        {
            const auto id = (pid_t) std::stoi (task.path().filename().string());
            cpu_set_t previous;
            if (sched_getaffinity (id, sizeof (previous), &previous) == 0 && sched_setaffinity (id, sizeof (one), &one) == 0)
                affinities.emplace_back (id, previous);
        }
        const sched_param none {};
        held = sched_setscheduler (moduleThread, SCHED_IDLE, &none) == 0;
    }

    ~ScopedModuleThreadBehindHost()
    {
        const sched_param none {};
        if (held)
            sched_setscheduler (moduleThread, SCHED_OTHER, &none);
        for (const auto& [id, previous] : affinities)
            sched_setaffinity (id, sizeof (previous), &previous);
    }

    ScopedModuleThreadBehindHost (const ScopedModuleThreadBehindHost&) = delete;
    ScopedModuleThreadBehindHost& operator= (const ScopedModuleThreadBehindHost&) = delete;

    bool holdsModuleThread() const noexcept { return held; }

private:
    pid_t moduleThread;
    std::vector<std::pair<pid_t, cpu_set_t>> affinities;
    bool held = false;
};

// A VST2 host of 2.4's own numbers resumes the plug-in again and again right after blocks that changed its latency,
// while the module's thread is telling it that latency: both write the initial delay, the host's thread when it
// resumes and the module's before it notifies. To have the two meet, the module's thread runs behind the host's: it
// is held while the module's timer falls due, let go for a moment in which it begins to tell, and stopped where it is
// when the host's thread wakes to resume the plug-in. Under ThreadSanitizer two such writes unordered are a report.
// Afterwards the last notification reads the latency of the settings as they are, the one resuming once more gives.
TEST (Vst2InitialDelayTest, ResumingWhileTheModuleTellsALatencyLeavesTheNewest)
{
    namespace vst24 = vexo::test::vst24;
    using vexo::test::PlainVst2Host;
    constexpr int blockSize = 256;

    std::atomic<int> readWhenTold { -1 };
    std::atomic<pid_t> notifyingThread { 0 };
    PlainVst2Host host (builtModule ("VST2"));
    host.open ([&] (void* effect, int opCode, int, std::intptr_t, void*, float) -> std::intptr_t {
        if (opCode == vst24::audioMasterIOChanged)
        {
            notifyingThread = gettid();
            readWhenTold = PlainVst2Host::readInitialDelay (effect);
        }
        return 0;
    });
    // Preparing tells the first latency, from the module's message thread.
    host.prepare (48000.0, blockSize);
    ASSERT_TRUE (vexo::test::awaitFor ([&] { return notifyingThread.load() != 0; }, std::chrono::seconds (5)))
        << "no audioMasterIOChanged after preparing";

    const int lookAhead = host.findParameter ("Look-ahead time");
    const int oversampling = host.findParameter ("Oversampling");
    ASSERT_GE (lookAhead, 0);
    ASSERT_GE (oversampling, 0);

    auto signal = vexo::harness::makeHotTestSignal (48000.0, 0.05, 12.0f);
    juce::AudioBuffer<float> output (2, blockSize);
    juce::Random random (23);
    {
        const ScopedModuleThreadBehindHost behind (notifyingThread.load());
        ASSERT_TRUE (behind.holdsModuleThread());
        for (int round = 0; round < 80; ++round)
        {
            host.setParameter (lookAhead, random.nextFloat());
            host.setParameter (oversampling, random.nextFloat());
            for (int start = 0; start < 2 * blockSize; start += blockSize)
            {
                const float* const inputs[] = { signal.getReadPointer (0, start), signal.getReadPointer (1, start) };
                host.process (const_cast<float* const*> (inputs), output.getArrayOfWritePointers(), blockSize);
            }

            // The module's timer (every 20 ms) falls due while its message thread cannot run; a short sleep lets it
            // begin telling the blocks' latency, a little further each round, until the host's thread wakes.
            for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (25);
                 std::chrono::steady_clock::now() < until;)
            {
            }
            std::this_thread::sleep_for (std::chrono::microseconds (20 + random.nextInt (300)));
            host.suspend();
            host.prepare (48000.0, blockSize);
        }
    }

    // The last resume left the newest latency; a notification still to come reads the same, never an older one.
    const int newest = PlainVst2Host::readInitialDelay (&host.getEffect());
    EXPECT_TRUE (vexo::test::awaitFor ([&] { return readWhenTold.load() == newest; }, std::chrono::seconds (5)))
        << "the last notification read " << readWhenTold.load() << ", resuming gave " << newest;
    host.suspend();
    host.prepare (48000.0, blockSize);
    EXPECT_EQ (PlainVst2Host::readInitialDelay (&host.getEffect()), newest);
    EXPECT_EQ (readWhenTold.load(), newest);
    host.suspend();
}
} // namespace
