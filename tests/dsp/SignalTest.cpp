/*
 * Checks the signal handle, which shares reference-counted storage with its copies and detaches
 * when it writes while others still hold that storage. A handle carries its own channel and sample
 * counts, which may be smaller than those of the storage, so the tests look at both. Comparing
 * storage pointers tells whether an operation copied, replaced or reused memory, and sample values
 * tell whether the other handles kept their data. Two tests repeat this across threads, where the
 * reference count and the order of release and reuse matter.
 */
#include "engine/audio/Signal.h"
#include "tests/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

using vexo::audio::Signal;
using vexo::audio::test::samplesOf;

namespace
{
// Sample i of channel c is 100 c + i, so 103 is sample 3 of channel 1. Channels overlap in value
// beyond 100 samples.
Signal<float> makeCountingSignal (int numChannels, int numSamples)
{
    Signal<float> signal (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            signal.getWritePointer (channel)[i] = static_cast<float> (100 * channel + i);
    return signal;
}
} // namespace

TEST (Signal, CopiesShareStorageUntilOneWrites)
{
    auto original = makeCountingSignal (2, 5);
    auto copy = original;
    EXPECT_EQ (copy.storage, original.storage);
    EXPECT_EQ (original.storage.use_count(), 2);

    // The copy detaches before it scales, so the doubled values land in new storage and the
    // original keeps 100 to 104.
    copy.multiplyBy (2.0f);
    EXPECT_NE (copy.storage, original.storage);
    EXPECT_EQ (samplesOf (original, 1), (std::vector<float> { 100, 101, 102, 103, 104 }));
    EXPECT_EQ (samplesOf (copy, 1), (std::vector<float> { 200, 202, 204, 206, 208 }));

    // A storage nobody else holds is written in place.
    const float* before = original.getReadPointer (0);
    original.clear();
    EXPECT_EQ (original.getReadPointer (0), before);
    EXPECT_EQ (samplesOf (original, 0), std::vector<float> (5, 0.0f));
}

TEST (Signal, DetachingCopiesTheWholeStorageAndKeepsTheHandlesShape)
{
    auto original = makeCountingSignal (3, 20);
    // Shrinks the handle to 2 x 10 while the storage stays at 3 x 20.
    original.setSize (2, 10);
    auto copy = original;
    copy.makeUnique();
    EXPECT_EQ (copy.numChannels, 2);
    EXPECT_EQ (copy.numSamples, 10);
    EXPECT_EQ (copy.storage->numChannels, 3);
    EXPECT_EQ (copy.storage->numSamples, 20);
    // Reads outside the handle's shape on purpose: 100 * 2 + 19 = 219 is the last sample of the
    // storage, so its presence shows that the hidden part was copied as well.
    EXPECT_EQ (copy.getReadPointer (2)[19], 219.0f);
}

TEST (Signal, RowsArePaddedToWholeCacheLines)
{
    const Signal<float> floats (3, 100);
    const Signal<double> doubles (2, 100);
    const Signal<std::complex<float>> spectra (2, 100);
    // A 64-byte line holds 16 floats, 8 doubles or 8 complex floats. 100 floats need 7 lines,
    // hence 112, and 100 doubles need 13, hence 104. An exact fit of 16 gets no padding, while 17
    // takes a second line.
    EXPECT_EQ (floats.getStride(), 112);
    EXPECT_EQ (doubles.getStride(), 104);
    EXPECT_EQ (spectra.getStride(), 104);
    EXPECT_EQ (Signal<float> (1, 16).getStride(), 16);
    EXPECT_EQ (Signal<float> (1, 17).getStride(), 32);
    EXPECT_EQ (floats.storage->alignment, 64u);

    for (int channel = 0; channel < 3; ++channel)
    {
        EXPECT_EQ (reinterpret_cast<uintptr_t> (floats.getReadPointer (channel)) % 64, 0u);
        // The storage's table of channel pointers has to agree with the addresses that the handle
        // gives out.
        EXPECT_EQ (floats.storage->getChannelPointers()[channel], floats.getReadPointer (channel));
    }
    EXPECT_EQ (reinterpret_cast<uintptr_t> (spectra.getReadPointer (1)) % 64, 0u);
}

TEST (Signal, ConstructsEmptyFilledAndMoved)
{
    const Signal<float> empty;
    EXPECT_TRUE (empty.isEmpty());
    EXPECT_EQ (empty.storage, nullptr);
    EXPECT_EQ (empty.numChannels, 0);

    const Signal<float> filled (2, 3, 0.25f);
    EXPECT_EQ (samplesOf (filled, 1), std::vector<float> (3, 0.25f));
    // Channels without samples count as empty too.
    EXPECT_TRUE (Signal<float> (2, 0).isEmpty());

    Signal<float> source (2, 3, 1.0f);
    Signal<float> destination (std::move (source));
    EXPECT_EQ (destination.numChannels, 2);
    // Moving must reset the counts as well as the storage; plain integers would otherwise keep
    // their values and describe samples that the source no longer owns.
    EXPECT_EQ (source.numChannels, 0);  // NOLINT(bugprone-use-after-move): moved-from state is defined
    EXPECT_EQ (source.numSamples, 0);
    EXPECT_TRUE (source.isEmpty());
}

TEST (Signal, SetSizeKeepsStorageThatIsLargeEnough)
{
    auto signal = makeCountingSignal (2, 10);
    // Holding the old storage keeps its address from being reused, so the later comparison for a
    // different storage is meaningful.
    const auto storage = signal.storage;

    // The return value tells whether new storage was needed: false for shrinking and for growing
    // back within the storage, true once a channel or a sample no longer fits.
    EXPECT_FALSE (signal.setSize (1, 4));
    EXPECT_EQ (signal.storage, storage);
    EXPECT_EQ (signal.numSamples, 4);
    EXPECT_FALSE (signal.setSize (2, 10));
    EXPECT_EQ (samplesOf (signal, 1)[9], 109.0f) << "samples that stay must not move";

    EXPECT_TRUE (signal.setSize (3, 10));
    EXPECT_NE (signal.storage, storage);
    EXPECT_EQ (signal.numChannels, 3);
    EXPECT_TRUE (signal.setSize (3, 11));
    EXPECT_EQ (signal.storage->numSamples, 11);

    Signal<float> empty;
    EXPECT_TRUE (empty.setSize (1, 8));
    EXPECT_EQ (empty.numSamples, 8);
}

TEST (Signal, CopyFromPlacesSamplesAndRejectsRangesOutside)
{
    Signal<float> destination (2, 6, 0.0f);
    const auto source = makeCountingSignal (3, 4);

    // The arguments are the destination start, the source, and the source range with its end
    // excluded: samples 1 and 2 land at positions 1 and 2.
    destination.copyFrom (1, source, 1, 3);
    EXPECT_EQ (samplesOf (destination, 1), (std::vector<float> { 0, 101, 102, 0, 0, 0 }));

    // Without a range the whole source is copied, here 4 samples to positions 2 to 5, which just
    // fits. The source's third channel has no counterpart and is ignored.
    destination.copyFrom (2, source);
    EXPECT_EQ (samplesOf (destination, 0), (std::vector<float> { 0, 1, 0, 1, 2, 3 }));

    const auto before = samplesOf (destination, 0);
    // An empty source is accepted and changes nothing, even if it has fewer channels than the
    // destination.
    destination.copyFrom (0, Signal<float>());
    destination.copyFrom (0, Signal<float> (2, 0));
    EXPECT_EQ (samplesOf (destination, 0), before);

    // Three ways to be out of range: 3 + 4 samples exceed the 6 available, one source channel
    // cannot fill two, and a source end of 5 lies past its 4 samples. Each is rejected before a
    // sample is written, as the comparison afterwards shows.
    EXPECT_THROW (destination.copyFrom (3, source), std::out_of_range);
    EXPECT_THROW (destination.copyFrom (0, Signal<float> (1, 2, 1.0f)), std::out_of_range);
    EXPECT_THROW (destination.copyFrom (0, source, 2, 5), std::out_of_range);
    EXPECT_EQ (samplesOf (destination, 0), before);

    // The copy goes into this handle's own storage, never into one it shares.
    auto shared = destination;
    destination.copyFrom (0, source, 0, 1);
    EXPECT_EQ (samplesOf (shared, 0), before);
}

TEST (Signal, HandlesOnTwoThreadsShareStorageSafely)
{
    auto block = makeCountingSignal (2, 256);
    std::vector<Signal<float>> handedOn;
    std::thread reader ([&] {
        for (int i = 0; i < 200; ++i)
        {
            // Both threads only copy from the block, so its handle is read but not modified until
            // the join. The reader's scaling detaches its own copy and leaves the shared samples
            // alone.
            Signal<float> copy = block;
            copy.multiplyBy (0.5f);
        }
    });
    for (int i = 0; i < 200; ++i)
        handedOn.push_back (block);
    reader.join();

    // The handles in the vector still share the storage, so this write has to detach. They keep
    // 100 + 255 = 355 as the last sample of channel 1.
    block.multiplyBy (0.0f);
    for (const auto& copy : handedOn)
        ASSERT_EQ (copy.getReadPointer (1)[255], 355.0f);
}

// The hand-back: a copy goes to another thread, which reads it and lets go. Nothing else orders its reads before
// this thread's next writes into the same storage but the acquire in makeUnique, which ThreadSanitizer checks.
TEST (Signal, StorageThatAnotherThreadLetGoIsWrittenInPlaceAfterItsReads)
{
    constexpr int rounds = 200;
    auto block = makeCountingSignal (2, 256);
    const auto* ownSamples = block.getReadPointer (0);
    // A plain handle, guarded by the round number: it is assigned before the release store and
    // moved from after the matching acquire load. Storing the round first would let the reader
    // move from it while it is being assigned.
    Signal<float> handOff;
    std::atomic<int> handedRound { -1 };
    std::vector<double> sums (rounds, -1.0);

    std::thread reader ([&] {
        for (int round = 0; round < rounds; ++round)
        {
            while (handedRound.load (std::memory_order_acquire) != round)
                std::this_thread::yield();
            // Moving empties the hand-off, which leaves this copy as the only other holder. Its
            // destruction at the end of the round brings the count back to 1 and lets the writer
            // go on.
            const Signal<float> copy = std::move (handOff);
            double sum = 0.0;
            for (int channel = 0; channel < copy.numChannels; ++channel)
                for (int i = 0; i < copy.numSamples; ++i)
                    sum += copy.getReadPointer (channel)[i];
            sums[static_cast<size_t> (round)] = sum;
        }
    });

    for (int round = 0; round < rounds; ++round)
    {
        // Without this wait the block could still be shared, and getWritePointer would detach into
        // new storage, failing the address check after the join.
        while (block.storage.use_count() > 1)
            std::this_thread::yield();
        for (int channel = 0; channel < 2; ++channel)
            std::fill_n (block.getWritePointer (channel), 256, static_cast<float> (round));
        handOff = block;
        handedRound.store (round, std::memory_order_release);
    }
    reader.join();

    EXPECT_EQ (block.getReadPointer (0), ownSamples); // never copied: every round wrote in place
    // 2 channels of 256 samples all hold the round number, so the sum is 512 * round, exact in a
    // double. The initial -1 would reveal a round that was never summed.
    for (int round = 0; round < rounds; ++round)
        ASSERT_EQ (sums[static_cast<size_t> (round)], 512.0 * round) << "round " << round;
}

TEST (Signal, SetSizeForOverwriteReplacesSharedStorageInsteadOfCopyingIt)
{
    auto signal = makeCountingSignal (2, 8);
    const auto* own = signal.storage.get();
    // Nobody shares the storage yet and 4 samples fit into 8, so it stays.
    EXPECT_FALSE (signal.setSizeForOverwrite (2, 4));
    EXPECT_EQ (signal.storage.get(), own);

    const auto handedOn = signal;
    EXPECT_TRUE (signal.setSizeForOverwrite (2, 4));
    EXPECT_NE (signal.storage, handedOn.storage);
    // New storage is made for the requested 4 samples, whereas makeUnique would have carried over
    // all 8. The other handle keeps the old storage and its samples.
    EXPECT_EQ (signal.storage->numSamples, 4);
    EXPECT_EQ (handedOn.getReadPointer (1)[3], 103.0f);
}
