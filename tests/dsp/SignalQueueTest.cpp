/*
 * Checks a first-in, first-out queue of multichannel samples that accepts blocks of one size and
 * gives them back in another. makeRun numbers the samples consecutively and expectRun checks that
 * numbering, so a lost, repeated or swapped sample shows up as a wrong value. Most tests start
 * from the three-block fixture, then follow the total and the channel count through pop, read,
 * discard and push. The rest cover an unset queue, independence from the pushed block, reserved
 * room and requests for more than is queued.
 */
#include "engine/dsp/SignalQueue.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using vexo::audio::Signal;
using vexo::audio::SignalQueue;

namespace
{
// Channel c holds first + 1000 c, first + 1 + 1000 c, …: every sample tells where it came from.
Signal<float> makeRun (int numChannels, int numSamples, float first)
{
    Signal<float> signal (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            signal.getWritePointer (channel)[i] = first + static_cast<float> (i + 1000 * channel);
    return signal;
}

// The loops follow the signal's own shape, so a length that matters needs its own assertion.
// Channel 1 of a run starting at 120 is expected to begin with 1120.
void expectRun (const Signal<float>& signal, float first)
{
    for (int channel = 0; channel < signal.numChannels; ++channel)
        for (int i = 0; i < signal.numSamples; ++i)
            ASSERT_EQ (signal.getReadPointer (channel)[i], first + static_cast<float> (i + 1000 * channel))
                << "channel " << channel << " sample " << i;
}

// GoogleTest builds a new fixture object for each test, so what one test takes from the queue is
// not missing in the next.
class SignalQueueWithThreeBlocks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One continuous run 0 … 179 split into blocks of 100, 50 and 30.
        queue.push (makeRun (2, 100, 0));
        queue.push (makeRun (2, 50, 100));
        queue.push (makeRun (2, 30, 150));
    }

    SignalQueue queue;
};
} // namespace

TEST_F (SignalQueueWithThreeBlocks, PopsAcrossBlocks)
{
    EXPECT_EQ (queue.total, 180);
    // 120 samples use up the first block and 20 of the second; the two pops of 30 below then
    // finish the second block and the third.
    const auto popped = queue.pop (120);
    EXPECT_EQ (popped.numChannels, 2);
    EXPECT_EQ (popped.numSamples, 120);
    expectRun (popped, 0);

    EXPECT_EQ (queue.total, 60);
    expectRun (queue.pop (30), 120);
    expectRun (queue.pop (30), 150);
    EXPECT_EQ (queue.total, 0);
}

TEST_F (SignalQueueWithThreeBlocks, PopIntoAnExistingSignalFillsItsShape)
{
    // The destination's shape sets the request: 110 samples of the first channel. Samples leave
    // the queue for both channels at once, so 180 - 110 = 70 remain.
    Signal<float> destination (1, 110);
    const auto shared = destination;
    queue.pop (destination);
    expectRun (destination, 0);
    EXPECT_EQ (queue.total, 70);
    EXPECT_NE (destination.storage, shared.storage) << "a shared destination must detach before it is filled";
}

TEST_F (SignalQueueWithThreeBlocks, ReadCopiesWithoutRemoving)
{
    queue.discard (10);
    auto peek = queue.read (100);
    expectRun (peek, 10);
    EXPECT_EQ (queue.total, 170);

    // Silencing the copy must leave the queue alone, which the pop after it proves by finding the
    // original values from 10 on.
    peek.multiplyBy (0.0f);
    expectRun (queue.pop (170), 10);
}

TEST_F (SignalQueueWithThreeBlocks, DiscardDropsFromTheFrontAndEmptyingKeepsTheChannelCount)
{
    queue.discard (130);
    EXPECT_EQ (queue.total, 50);
    expectRun (queue.read (50), 130);

    // Discarding more than is queued stops at zero, so the total cannot turn negative. The channel
    // count survives, unlike after clear().
    queue.discard (500);
    EXPECT_EQ (queue.total, 0);
    EXPECT_EQ (queue.numChannels, 2);

    // Another channel count now clears and takes over.
    queue.push (makeRun (1, 7, 0));
    EXPECT_EQ (queue.numChannels, 1);
    EXPECT_EQ (queue.total, 7);
}

TEST_F (SignalQueueWithThreeBlocks, ABlockWithAnotherChannelCountReplacesTheQueue)
{
    // Taking 5 samples first moves the front of the queue. The 175 left over are dropped with the
    // channel change, so the total is 40 and reading starts at the new block.
    queue.pop (5);
    queue.push (makeRun (3, 40, 0));
    EXPECT_EQ (queue.numChannels, 3);
    EXPECT_EQ (queue.total, 40);
    expectRun (queue.pop (40), 0);
}

TEST (SignalQueue, EmptyBlocksAndAnUnsetChannelCountChangeNothing)
{
    SignalQueue queue;
    queue.push (Signal<float>());
    queue.push (Signal<float> (2, 0));
    // A count of -1 means that no block has fixed the channels yet. A block of two channels
    // without samples does not fix them either, and taking from such a queue gives an empty
    // signal, not silence.
    EXPECT_EQ (queue.numChannels, -1);
    EXPECT_EQ (queue.total, 0);
    EXPECT_TRUE (queue.pop (10).isEmpty());
    EXPECT_TRUE (queue.read (10).isEmpty());

    queue.push (makeRun (2, 5, 0));
    queue.clear();
    EXPECT_EQ (queue.numChannels, -1);
    EXPECT_EQ (queue.total, 0);
    queue.push (makeRun (1, 5, 0));
    EXPECT_EQ (queue.numChannels, 1);
}

TEST (SignalQueue, PushCopiesTheBlockSoItsProducerMayReuseIt)
{
    SignalQueue queue;
    auto block = makeRun (1, 8, 0);
    queue.push (block);
    // A count of 1 shows that the queue kept no handle to the block's storage. The write below
    // therefore happens in place, and the queued samples must still read 0 to 7.
    EXPECT_EQ (block.storage.use_count(), 1);

    block.getWritePointer (0)[0] = -1.0f;
    expectRun (queue.pop (8), 0);
}

// A filter reads the queued samples in place: they lie in one run per channel whatever the queue went through,
// and a queue with room reserved takes any stream of blocks, however short, without allocating.
TEST (SignalQueue, QueuedSamplesStayInOneRunAndReservedRoomIsEnough)
{
    SignalQueue queue;
    queue.reserve (2, 100);
    const int capacity = queue.getCapacity();
    float next = 0.0f, expected = 0.0f;
    long heapCalls = 0;
    for (int round = 0; round < 500; ++round)
    {
        // Sizes run from 1 to 23, and as 7 and 23 share no factor, all 23 occur before the pattern
        // repeats.
        const int size = 1 + (round * 7) % 23;
        const auto block = makeRun (2, size, next);
        next += static_cast<float> (size);
        {
            // The counter covers just the push and the discard. The block is built before it,
            // because its own allocation would be counted too.
            const vexo::test::ScopedAllocationCounter counter;
            queue.push (block);
            // Keep between 60 and 100 queued, taking them off the front in pieces.
            if (queue.total > 60)
            {
                // Leaves 60, 59 or 58 samples depending on the round. The next push adds at most
                // 23, so the queue peaks at 83, within the 100 reserved.
                const int taken = static_cast<int> (queue.total) - 60 + round % 3;
                expected += static_cast<float> (taken);
                queue.discard (taken);
            }
            heapCalls += counter.heapCalls();
        }
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < queue.total; ++i)
                ASSERT_EQ (queue.getReadPointer (channel)[i], expected + static_cast<float> (i + 1000 * channel))
                    << "round " << round;
    }
    if (vexo::test::ScopedAllocationCounter::isAvailable())
    {
        EXPECT_EQ (heapCalls, 0);
    }
    EXPECT_EQ (queue.getCapacity(), capacity);

    // Beyond the reserved room the queue grows and keeps what it holds.
    queue.pushSilence (2, capacity);
    // The last round leaves 59 samples, so as many more as the whole capacity cannot fit. The
    // first queued sample must survive the growth, and the last one is now silence.
    EXPECT_GT (queue.getCapacity(), capacity);
    EXPECT_EQ (queue.getReadPointer (0)[0], expected);
    EXPECT_EQ (queue.getReadPointer (1)[static_cast<int> (queue.total) - 1], 0.0f);
}

TEST (SignalQueue, TakingMoreThanIsQueuedGivesSilenceForTheMissingPart)
{
    SignalQueue queue;
    queue.push (makeRun (2, 3, 1));
    // The result keeps the requested 5 samples although 3 were queued. Channel 1 ends its run with
    // 1 + 2 + 1000 = 1003 at index 2, zeros follow, and the total stops at 0.
    const auto popped = queue.pop (5);
    EXPECT_EQ (popped.getReadPointer (1)[2], 1003.0f);
    EXPECT_EQ (popped.getReadPointer (1)[3], 0.0f);
    EXPECT_EQ (popped.getReadPointer (0)[4], 0.0f);
    EXPECT_EQ (queue.total, 0);
}
