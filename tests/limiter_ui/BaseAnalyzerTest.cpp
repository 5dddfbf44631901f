/*
 * Drives BaseAnalyzer by hand and checks which samples reach the analysis. Blocks go in through
 * write, and timerCallback, called directly here, cuts the queue into windows and passes each one
 * to analyse. RecordingAnalyzer notes where every window starts, and ramp makes blocks whose
 * sample values are their positions, so the first sample of a window tells which part of the
 * stream it holds. Nothing is queued until prepare has set the window length, and what one drain
 * leaves behind is carried over to the next.
 */
#include "limiter_ui/BaseAnalyzer.h"
#include "tests/limiter_ui/AnalyzerTestSupport.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace vexo
{
namespace
{
using test::makeLayout;

/** Samples counting up from start in every channel, so a window shows where it came from. */
audio::Signal<float> ramp (int numChannels, int numSamples, int start)
{
    // Floats hold whole numbers exactly up to 16777216, far above the positions of about 201000
    // reached here, so windows can be compared with exact equality.
    audio::Signal<float> block (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.getWritePointer (c)[i] = static_cast<float> (start + i);
    return block;
}

/** Records the first sample of every window it is given and answers with `keepShowing`. */
class RecordingAnalyzer : public BaseAnalyzer
{
public:
    // The answer steers the base class: false turns the analyzer idle, true keeps it awake.
    bool analyse (const audio::Signal<float>& analysed, int64_t) override
    {
        // An empty window is recorded as -1, a value no ramp in these tests starts with.
        windowStarts.push_back (analysed.isEmpty() ? -1.0f : analysed.getReadPointer (0)[0]);
        windowLengths.push_back (analysed.numSamples);
        return keepShowing;
    }

    std::vector<float> windowStarts;
    std::vector<int> windowLengths;
    bool keepShowing = true;
};

} // namespace

TEST (BaseAnalyzer, WindowsLastTwentyMillisecondsRoundedHalfToEven)
{
    // The length is the sample rate times 0.02. 11025 gives 220.5 and 11075 gives 221.5, and both
    // go to the even neighbour, 220 and 222; rounding halves up would give 221 for the first. The
    // hop equals the length, so windows neither overlap nor leave gaps. A rate of 0 or NaN gives a
    // length of 0.
    const struct
    {
        double sampleRate;
        int expected;
    } cases[] = { { 48000.0, 960 }, { 44100.0, 882 }, { 11025.0, 220 }, { 11075.0, 222 }, { 96000.0, 1920 },
                  { 0.0, 0 }, { std::numeric_limits<double>::quiet_NaN(), 0 } };

    for (const auto& c : cases)
    {
        RecordingAnalyzer analyzer;
        analyzer.prepare (makeLayout (2, c.sampleRate));
        EXPECT_EQ (analyzer.getBlockLength(), c.expected) << c.sampleRate;
        EXPECT_EQ (analyzer.getHop(), c.expected) << c.sampleRate;
    }
}

TEST (BaseAnalyzer, DrainsWholeConsecutiveWindowsAndKeepsTheRest)
{
    // A window is taken only while more than one window is pending, so at least one sample stays
    // behind: 960 queued give no window, 961 give one and leave 1, and 1920 give one, not two, and
    // leave 960.
    const struct
    {
        int queued;
        std::vector<float> windowStarts;
        int left;
    } cases[] = { { 960, {}, 960 }, { 961, { 0.0f }, 1 }, { 1000, { 0.0f }, 40 }, { 2000, { 0.0f, 960.0f }, 80 },
                  { 1920, { 0.0f }, 960 } };

    for (const auto& c : cases)
    {
        RecordingAnalyzer analyzer;
        analyzer.prepare (makeLayout (2, 48000.0));
        // In blocks of 100 and what is left over, as a host would hand them.
        for (int start = 0; start < c.queued; start += 100)
            analyzer.write (ramp (2, std::min (100, c.queued - start), start));
        // The expected windows below rest on this count, so a wrong one ends the test here.
        ASSERT_EQ (analyzer.getNumPendingSamples(), c.queued);

        analyzer.timerCallback();
        EXPECT_EQ (analyzer.windowStarts, c.windowStarts) << c.queued;
        for (int length : analyzer.windowLengths)
            EXPECT_EQ (length, 960);
        EXPECT_EQ (analyzer.getNumPendingSamples(), c.left) << c.queued;
    }
}

TEST (BaseAnalyzer, SilenceIsAnRmsAtMostOneTenthOfANanoOverAllChannels)
{
    const auto constant = [] (float value) { return audio::Signal<float> (2, 64, value); };
    // One sample of 1 among 128 gives an RMS of about 0.088, so a silent first channel must not
    // hide a loud second one.
    audio::Signal<float> oneLoudChannel (2, 64, 0.0f);
    oneLoudChannel.getWritePointer (1)[5] = 1.0f;

    // With no samples there is no mean to take, and the answer still has to be silent.
    EXPECT_TRUE (BaseAnalyzer::isSilent (audio::Signal<float>()));
    EXPECT_TRUE (BaseAnalyzer::isSilent (audio::Signal<float> (2, 0)));
    EXPECT_TRUE (BaseAnalyzer::isSilent (constant (0.0f)));
    // The limit is 1e-10: a constant 5e-11 has that same RMS and lies below it, 1e-9 lies above
    // it.
    EXPECT_TRUE (BaseAnalyzer::isSilent (constant (5e-11f)));
    EXPECT_FALSE (BaseAnalyzer::isSilent (constant (1e-9f)));
    // Every ordered comparison with NaN is false, so the check has to ask for "at most the limit";
    // asking for "above the limit" would call NaN silent.
    EXPECT_FALSE (BaseAnalyzer::isSilent (constant (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FALSE (BaseAnalyzer::isSilent (oneLoudChannel));
}

TEST (BaseAnalyzer, IdleAnalyzerQueuesNothingUntilSoundReturns)
{
    RecordingAnalyzer analyzer;
    EXPECT_TRUE (analyzer.isIdle()) << "idle from construction";
    analyzer.prepare (makeLayout (1, 48000.0));
    EXPECT_FALSE (analyzer.isIdle()) << "prepare wakes it";

    // A window with nothing to show makes it idle.
    analyzer.keepShowing = false;
    // 1000 samples hold one window of 960, which leaves the 40 checked below.
    analyzer.write (audio::Signal<float> (1, 1000, 0.5f));
    analyzer.timerCallback();
    ASSERT_EQ (analyzer.windowStarts.size(), 1u);
    EXPECT_TRUE (analyzer.isIdle());
    EXPECT_EQ (analyzer.getNumPendingSamples(), 40);

    // Silence is neither queued nor analysed.
    for (int block = 0; block < 20; ++block)
        analyzer.write (audio::Signal<float> (1, 512, 0.0f));
    // Had the 20 silent blocks been queued, 10240 more samples would be waiting and this drain
    // would hand over ten windows.
    analyzer.timerCallback();
    EXPECT_EQ (analyzer.getNumPendingSamples(), 40);
    EXPECT_EQ (analyzer.windowStarts.size(), 1u);

    // One loud block wakes it and is queued behind what was left.
    analyzer.keepShowing = true;
    // The 40 old samples stay ahead of the ramp, so the next window joins sound from before the
    // silence to sound after it: 40 + 1000 = 1040.
    analyzer.write (ramp (1, 1000, 7));
    EXPECT_FALSE (analyzer.isIdle());
    EXPECT_EQ (analyzer.getNumPendingSamples(), 1040);
    analyzer.timerCallback();
    EXPECT_EQ (analyzer.windowStarts.size(), 2u);

    // Reset and a double click empty the queue and wake it, too.
    for (bool byDoubleClick : { false, true })
    {
        analyzer.keepShowing = false;
        // Each round has to end idle with samples left over, or the emptying and waking would
        // prove nothing. The first round starts with 80 pending, so 2080 samples make two windows
        // and leave 160.
        analyzer.write (audio::Signal<float> (1, 2000, 0.5f));
        analyzer.timerCallback();
        ASSERT_TRUE (analyzer.isIdle());
        if (byDoubleClick)
            analyzer.mouseDoubleClick (test::mouseEventOn (analyzer, { 1, 1 }, {}, 2));
        else
            analyzer.reset();
        EXPECT_FALSE (analyzer.isIdle());
        EXPECT_EQ (analyzer.getNumPendingSamples(), 0);
    }
}

TEST (BaseAnalyzer, WindowsGoOnToTheEndAfterOneTurnsTheAnalyzerIdle)
{
    RecordingAnalyzer analyzer;
    analyzer.prepare (makeLayout (1, 48000.0));
    analyzer.keepShowing = false;
    // Three windows with 120 samples left. The first already answers false, yet the other two are
    // still handed over: being idle holds back new silent blocks, not samples already queued.
    analyzer.write (ramp (1, 3000, 0));
    analyzer.timerCallback();
    EXPECT_EQ (analyzer.windowStarts, (std::vector<float> { 0.0f, 960.0f, 1920.0f }));
    EXPECT_TRUE (analyzer.isIdle());
}

TEST (BaseAnalyzer, OverflowDropsWhatIsPendingAndReportsOnce)
{
    RecordingAnalyzer analyzer;
    analyzer.prepare (makeLayout (2, 48000.0));

    // 94 blocks of 512 leave 48128 pending: more than a second, but only the next block finds that out.
    for (int block = 0; block < 94; ++block)
        analyzer.write (ramp (2, 512, block * 512));
    EXPECT_EQ (analyzer.getNumPendingSamples(), 94 * 512);
    EXPECT_EQ (analyzer.getNumOverflows(), 0);

    // The limit is tested before a block is added: 48128 pending is more than 48000, so this write
    // drops all of it and then queues its own 512.
    analyzer.write (ramp (2, 512, 94 * 512));
    EXPECT_EQ (analyzer.getNumOverflows(), 1);
    EXPECT_EQ (analyzer.getNumPendingSamples(), 512) << "the overflowing block itself is kept";

    // Capturing starts after the overflow, so the message has to come from timerCallback and not
    // from the write that overflowed. The second callback must not repeat it.
    test::CapturedErrorStream errors;
    analyzer.write (ramp (2, 512, 95 * 512));
    analyzer.timerCallback();
    analyzer.timerCallback();
    EXPECT_EQ (errors.text(), "Analyzer queue overflow occurred\n");
    EXPECT_EQ (analyzer.windowStarts, std::vector<float> { 94.0f * 512.0f }) << "analysis resumes after the drop";

    // A message thread that never drains: the audio thread keeps dropping, never blocks or grows.
    for (int block = 0; block < 1000; ++block)
        analyzer.write (ramp (2, 512, 0));
    // A block is added only to a queue of at most 48000 samples or to one just emptied, so the
    // count cannot pass 48512.
    EXPECT_LE (analyzer.getNumPendingSamples(), 48000 + 512);
}

TEST (BaseAnalyzer, UnpreparedOrMismatchedBlocksAreNotQueued)
{
    RecordingAnalyzer analyzer;
    // The return value is the length of the block even when nothing is queued.
    EXPECT_EQ (analyzer.write (audio::Signal<float> (2, 300, 0.5f)), 300);
    EXPECT_EQ (analyzer.getNumPendingSamples(), 0) << "no storage before prepare";

    analyzer.prepare (makeLayout (2, 0.0));
    for (int block = 0; block < 3; ++block)
        analyzer.write (audio::Signal<float> (2, 300, 0.5f));
    analyzer.timerCallback();
    EXPECT_EQ (analyzer.getNumPendingSamples(), 0) << "no rate, no windows: nothing to queue";
    EXPECT_EQ (analyzer.getNumOverflows(), 0);
    EXPECT_TRUE (analyzer.windowStarts.empty());

    analyzer.prepare (makeLayout (2, 48000.0));
    EXPECT_EQ (analyzer.write (audio::Signal<float> (3, 300, 0.5f)), 300);
    EXPECT_EQ (analyzer.getNumPendingSamples(), 0) << "a block of another channel count";
    // A refused block leaves the analyzer usable: the next one with the prepared two channels is
    // queued.
    analyzer.write (audio::Signal<float> (2, 300, 0.5f));
    EXPECT_EQ (analyzer.getNumPendingSamples(), 300);
}

// The audio thread writes while the message thread drains and analyses: every sample arrives once, in
// order, in whole windows. Run under ThreadSanitizer, this is also the race check of the queue.
TEST (BaseAnalyzer, BlocksWrittenOnAnotherThreadArriveInOrder)
{
    RecordingAnalyzer analyzer;
    analyzer.prepare (makeLayout (2, 48000.0));

    // 67 and 960 have no common factor, so windows start at changing places within the blocks.
    constexpr int blockSize = 67;
    constexpr int numBlocks = 3000;
    std::atomic<bool> done { false };
    // After a write at most 24000 + 67 samples are pending, well under the 48000 at which the
    // queue is dropped, so no sample may be lost however slowly the other thread drains.
    std::thread audioThread ([&] {
        for (int block = 0; block < numBlocks; ++block)
        {
            // A real audio thread runs at the sample rate; this one only keeps the queue under a second.
            while (analyzer.getNumPendingSamples() > 24000)
                std::this_thread::yield();
            analyzer.write (ramp (2, blockSize, block * blockSize));
        }
        done = true;
    });

    while (! done)
    {
        analyzer.timerCallback();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    audioThread.join();
    // Picks up blocks written between the last drain of the loop and the end of the thread.
    analyzer.timerCallback();

    // 3000 * 67 = 201000 samples make 209 windows and leave 360. The - 1 is there because a window
    // needs at least one sample after it: exactly 1920 samples would give 1, not 2.
    const int expectedWindows = (numBlocks * blockSize - 1) / 960;
    ASSERT_EQ (static_cast<int> (analyzer.windowStarts.size()), expectedWindows);
    for (int index = 0; index < expectedWindows; ++index)
        ASSERT_EQ (analyzer.windowStarts[static_cast<size_t> (index)], static_cast<float> (index * 960)) << index;
    EXPECT_EQ (analyzer.getNumOverflows(), 0);
}
} // namespace vexo

namespace vexo
{
TEST (BaseAnalyzer, WritingMakesNoHeapCallsOnceRunning)
{
    if (! test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "heap calls are not counted in sanitizer builds";

    RecordingAnalyzer analyzer;
    analyzer.prepare (makeLayout (2, 48000.0));
    // Both blocks are built before the loop, so that their own storage is not counted.
    const auto loud = ramp (2, 512, 1);
    const audio::Signal<float> silent (2, 512, 0.0f);

    long heapCalls = 0;
    for (int block = 0; block < 300; ++block)
    {
        {
            // The counter covers the write alone. The drain below stays outside, because
            // RecordingAnalyzer grows its vectors there.
            test::ScopedAllocationCounter counter;
            analyzer.write (block % 5 == 4 ? silent : loud);
            heapCalls += counter.heapCalls();
        }
        // Three blocks add 1536 samples and a drain leaves at most 960, so the queue stays far
        // from its limit and no write takes the overflow path.
        if (block % 3 == 2)
            analyzer.timerCallback();
    }
    EXPECT_EQ (heapCalls, 0);
    EXPECT_EQ (analyzer.getNumOverflows(), 0);
}
} // namespace vexo
