// A host may take a lock of its own when the plug-in tells it of a new latency (VST3 restartComponent, called on the
// module's message thread), while another of its threads holds that lock and prepares the plug-in (setActive). The
// module must hold no lock of its own while it tells the host, or the two wait for each other.

#include "tests/integration/AnsweringComponentHandler.h"
#include "tests/integration/AwaitCondition.h"
#include "tests/integration/BuiltModules.h"
#include "tests/integration/PlainVst3Host.h"
#include "tools/harness/TestSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
using namespace std::chrono_literals;

enum class Outcome
{
    notToldYet,
    hostLockTaken,
    hostLockTimedOut
};

void PrintTo (Outcome outcome, std::ostream* stream)
{
    *stream << (outcome == Outcome::notToldYet      ? "not told yet"
                : outcome == Outcome::hostLockTaken ? "the host's lock taken"
                                                    : "the host's lock not had within 5 s");
}

/** Polls rather than waiting in the lock: ThreadSanitizer does not follow a timed wait on a mutex. */
bool tryLockFor (std::mutex& lock, std::chrono::milliseconds limit)
{
    return vexo::test::awaitFor ([&lock] { return lock.try_lock(); }, limit);
}

// The waits have time limits, so that the old fault shows as a failure instead of a hung test.
TEST (LatencyHandOverTest, AHostThatPreparesUnderItsOwnLockWhileItIsToldANewLatencyGoesOn)
{
    vexo::test::AnsweringComponentHandler handler;
    vexo::test::PlainVst3Host host (vexo::test::builtModule ("VST3"), handler);

    std::mutex hostLock;
    std::atomic<bool> armed { false }, preparerHoldsTheLock { false }, preparerDone { false };
    std::atomic<int> latencyRestarts { 0 };
    std::atomic<Outcome> outcome { Outcome::notToldYet };
    std::thread preparer;

    handler.onRestart = [&] (Steinberg::int32 flags) {
        if ((flags & Steinberg::Vst::kLatencyChanged) == 0)
            return;
        ++latencyRestarts;
        if (! armed.exchange (false))
            return;

        // The host's other thread takes its lock and prepares the plug-in again while this call is being made.
        preparer = std::thread ([&] {
            const std::lock_guard<std::mutex> hold (hostLock);
            preparerHoldsTheLock = true;
            host.setActive (false);
            host.setActive (true);
            preparerDone = true;
        });
        while (! preparerHoldsTheLock.load())
            std::this_thread::yield();

        if (tryLockFor (hostLock, 5s))
        {
            hostLock.unlock();
            outcome = Outcome::hostLockTaken;
        }
        else
        {
            outcome = Outcome::hostLockTimedOut;
        }
    };

    host.setUp (48000.0, 256);

    // The latency preparing found reaches the host through the module's message thread too, but without the module's
    // timer: await it first. Then a block finds a longer look-ahead, which the timer tells the host.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (latencyRestarts.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (1ms);
    ASSERT_GE (latencyRestarts.load(), 1) << "the host was not told the latency preparing found";
    armed = true;
    ASSERT_TRUE (host.setParameter ("Look-ahead time", 0.9));
    auto signal = vexo::harness::makeHotTestSignal (48000.0, 0.01, 0.0f);
    juce::AudioBuffer<float> output (2, 256);
    {
        // Like preparing, processing happens under the host's lock: the host never does both at once.
        const std::lock_guard<std::mutex> processing (hostLock);
        host.process (signal.getArrayOfWritePointers(), output.getArrayOfWritePointers(), 256);
    }

    while ((outcome.load() == Outcome::notToldYet || ! preparerDone.load()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (5ms);

    if (preparer.joinable())
        preparer.join();
    ASSERT_NE (outcome.load(), Outcome::notToldYet) << "the host was never told the new latency";
    EXPECT_EQ (outcome.load(), Outcome::hostLockTaken)
        << "the module held a lock while it told the host, and waited for the host's preparing thread";
    EXPECT_TRUE (preparerDone.load());
}
} // namespace
