// A host removes the plug-in right after blocks changed its latency: it stops processing, deactivates it and clears its
// handler (VST3) or closes it (VST2), then frees what it gave the plug-in. The module tells the host of latencies from
// its own message thread, so a call it began may still be under way: it must have ended by the time the host's call
// returns, and none may begin after. Both hosts here are plain ones of our own, so that every call reaches the test;
// run under ThreadSanitizer (plugin_thread_tests) they also show any race with the host's teardown.

#include "tests/integration/AnsweringComponentHandler.h"
#include "tests/integration/AwaitCondition.h"
#include "tests/integration/BuiltModules.h"
#include "tests/integration/PlainVst2Host.h"
#include "tests/integration/PlainVst3Host.h"
#include "tools/harness/TestSignal.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;
using vexo::test::awaitFor;

constexpr double hostRate = 48000.0;
constexpr int blockSize = 256;
constexpr int blocksBeforeRemoval = 6;

/** A host's component handler, freed by the test once the plug-in is gone. Every call it gets is timed against the
    moment the host's setComponentHandler (nullptr) returned: one that begins or ends later is late. restartComponent
    takes a few milliseconds, as a host's reaction to a new latency (reading it, rebuilding its graph) may. */
class RemovedPlugInHandler : public Steinberg::Vst::IComponentHandler
{
public:
    std::atomic<bool> cleared { false };
    std::atomic<int> lateCalls { 0 };
    std::atomic<int> latencyRestarts { 0 };

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override
    {
        const Call call (*this);
        if (Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::FUnknown::iid)
            || Steinberg::FUnknownPrivate::iidEqual (interfaceId, Steinberg::Vst::IComponentHandler::iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override
    {
        const Call call (*this);
        return 1;
    }
    Steinberg::uint32 PLUGIN_API release() override
    {
        const Call call (*this);
        return 1;
    }
    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override
    {
        const Call call (*this);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        const Call call (*this);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override
    {
        const Call call (*this);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override
    {
        const Call call (*this);
        if ((flags & Steinberg::Vst::kLatencyChanged) != 0)
            ++latencyRestarts;
        std::this_thread::sleep_for (5ms);
        return Steinberg::kResultOk;
    }

private:
    struct Call
    {
        explicit Call (RemovedPlugInHandler& handlerCalled) : handler (handlerCalled), begunLate (handler.cleared.load()) {}
        ~Call()
        {
            if (begunLate || handler.cleared.load())
                ++handler.lateCalls;
        }
        RemovedPlugInHandler& handler;
        const bool begunLate;
    };
};

// Another instance stays in the session, so the module and its message thread live on after each removal, as when a
// user deletes one of two instances: a late call would reach a freed handler. The pause before the removal varies
// around the module's 20 ms latency timer, so that the removal meets its report before, during and after the call.
TEST (HostTeardownTest, RemovingAVst3PlugInLeavesNoCallToItsHandlerUnderWay)
{
    vexo::test::AnsweringComponentHandler stayingHandler;
    vexo::test::PlainVst3Host staying (vexo::test::builtModule ("VST3"), stayingHandler);

    auto signal = vexo::harness::makeHotTestSignal (hostRate, 0.05, 12.0f);
    juce::AudioBuffer<float> output (2, blockSize);
    juce::Random random (31);
    int cyclesWithABlocksLatencyTold = 0;

    for (int cycle = 0; cycle < 40; ++cycle)
    {
        auto handler = std::make_unique<RemovedPlugInHandler>();
        {
            vexo::test::PlainVst3Host host (vexo::test::builtModule ("VST3"), *handler);
            host.setUp (hostRate, blockSize);
            for (int block = 0; block < blocksBeforeRemoval; ++block)
            {
                ASSERT_TRUE (host.setParameter ("Look-ahead time", random.nextDouble()));
                ASSERT_TRUE (host.setParameter ("Oversampling", random.nextDouble()));
                host.process (signal.getArrayOfWritePointers(), output.getArrayOfWritePointers(), blockSize);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (26)));

            host.stopProcessing();
            host.removeComponentHandler();
            handler->cleared = true;
        } // terminated and released
        EXPECT_EQ (handler->lateCalls.load(), 0) << "cycle " << cycle << ": calls through the handler after it was cleared";
        // The first restart tells the latency preparing found, a further one a latency the blocks found.
        if (handler->latencyRestarts.load() >= 2)
            ++cyclesWithABlocksLatencyTold;
        handler.reset();
    }

    // The removals did meet the module telling the blocks' latency.
    EXPECT_GE (cyclesWithABlocksLatencyTold, 5);
}

/** What the test's VST2 host saw in one removal. */
struct Vst2Removal
{
    enum class Phase
    {
        open,
        closing,
        closed
    };

    std::atomic<Phase> phase { Phase::open };
    std::atomic<std::thread::id> hostThread;
    std::atomic<bool> messageThreadHeld { false };
    std::atomic<int> lateCallbacks { 0 };
    std::atomic<int> latencyNotifications { 0 };
    std::atomic<int> latencyRead { 0 };

    std::intptr_t answer (void* effect, int opCode)
    {
        if (std::this_thread::get_id() == hostThread.load())
            return 0;

        // From the module's own thread. Told of a new latency, the host reads it there.
        if (opCode == vexo::test::vst24::audioMasterIOChanged)
        {
            ++latencyNotifications;
            latencyRead = vexo::test::PlainVst2Host::readInitialDelay (effect);
        }

        if (opCode == vexo::test::vst24::audioMasterIOChanged && ! messageThreadHeld.exchange (true))
        {
            // The first latency notification holds the module's message thread until the host closes the plug-in, as
            // a host busy in its own reaction does: the module's timer falls due meanwhile and runs just before the
            // host's close reaches that thread, so that its report of the blocks' latency is pending while the
            // plug-in is destroyed.
            awaitFor ([this] { return phase.load() != Phase::open; }, 5s);
            std::this_thread::sleep_for (25ms);
        }
        else if (phase.load() == Phase::closing)
        {
            // A callback while the plug-in closes takes its time too: unless effClose waits for it, it is still under
            // way when effClose returns.
            awaitFor ([this] { return phase.load() == Phase::closed; }, 1s);
        }

        // Begun, or still under way, after effClose returned.
        if (phase.load() == Phase::closed)
            ++lateCallbacks;
        return 0;
    }
};

/** The host's thread of one removal. It shares one processor with the module's threads, and closes the plug-in as an
    idle-priority thread, which any other thread woken on that processor interrupts at once: the module's message
    thread runs as soon as the plug-in's destructor lets it go, before the destructor goes on. */
void removeVst2PlugIn (vexo::test::PlainVst2Host& host, Vst2Removal& removal, juce::Random& random)
{
    removal.hostThread = std::this_thread::get_id();
    host.open ([&removal] (void* effect, int opCode, int, std::intptr_t, void*, float) {
        return removal.answer (effect, opCode);
    });
    const int lookAhead = host.findParameter ("Look-ahead time");
    const int oversampling = host.findParameter ("Oversampling");
    ASSERT_GE (lookAhead, 0);
    ASSERT_GE (oversampling, 0);

    // Preparing makes the first latency known; its notification holds the message thread.
    host.prepare (hostRate, blockSize);
    ASSERT_TRUE (awaitFor ([&removal] { return removal.messageThreadHeld.load(); }, 5s)) << "no latency notification";

    auto signal = vexo::harness::makeHotTestSignal (hostRate, 0.05, 12.0f);
    juce::AudioBuffer<float> output (2, blockSize);
    for (int block = 0; block < blocksBeforeRemoval; ++block)
    {
        host.setParameter (lookAhead, random.nextFloat());
        host.setParameter (oversampling, random.nextFloat());
        host.process (signal.getArrayOfWritePointers(), output.getArrayOfWritePointers(), blockSize);
    }
    std::this_thread::sleep_for (30ms); // the module's timer falls due

    host.suspend();
    removal.phase = Vst2Removal::Phase::closing;
    sched_param idle {};
    pthread_setschedparam (pthread_self(), SCHED_IDLE, &idle);
    host.close();
    removal.phase = Vst2Removal::Phase::closed;
}

/** Keeps the calling thread, and the threads started from it meanwhile, on the processor it runs on. */
class ScopedOneProcessor
{
public:
    ScopedOneProcessor()
    {
        pthread_getaffinity_np (pthread_self(), sizeof (previous), &previous);
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET ((size_t) sched_getcpu(), &one);
        pthread_setaffinity_np (pthread_self(), sizeof (one), &one);
    }
    ~ScopedOneProcessor() { pthread_setaffinity_np (pthread_self(), sizeof (previous), &previous); }

    ScopedOneProcessor (const ScopedOneProcessor&) = delete;
    ScopedOneProcessor& operator= (const ScopedOneProcessor&) = delete;

private:
    cpu_set_t previous {};
};

// As above, another instance stays, so that the module keeps a message thread running after each close: a late
// callback of the closed plug-in's would reach the host after effClose returned.
TEST (HostTeardownTest, ClosingAVst2PlugInWhileAReportIsPendingEndsItsCallbacks)
{
    const ScopedOneProcessor oneProcessor;
    vexo::test::PlainVst2Host staying (vexo::test::builtModule ("VST2"));
    staying.open ([] (void*, int, int, std::intptr_t, void*, float) -> std::intptr_t { return 0; });
    vexo::test::PlainVst2Host host (vexo::test::builtModule ("VST2"));
    juce::Random random (37);

    // Callbacks of a plug-in closed in an earlier cycle would reach its record: each lives to the end.
    std::vector<std::unique_ptr<Vst2Removal>> removals;
    for (int cycle = 0; cycle < 12; ++cycle)
    {
        auto& removal = *removals.emplace_back (std::make_unique<Vst2Removal>());
        std::thread hostThread ([&] { removeVst2PlugIn (host, removal, random); });
        hostThread.join();
        ASSERT_FALSE (host.isOpen()) << "cycle " << cycle << " ended early";

        // A callback that was still coming would arrive now.
        std::this_thread::sleep_for (30ms);
        EXPECT_EQ (removal.lateCallbacks.load(), 0) << "cycle " << cycle << ": callbacks after effClose returned";
        EXPECT_GE (removal.latencyNotifications.load(), 1) << "cycle " << cycle;
        EXPECT_GT (removal.latencyRead.load(), 0) << "cycle " << cycle;
    }
}
} // namespace
