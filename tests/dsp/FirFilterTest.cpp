/*
 * Checks FirFilter against a plain convolution computed in the time domain. Test data goes from
 * randomSamples through toSignal into the filter block by block, and filterInBlocks joins the
 * output again for expectClose. The filter handles the start of the response directly and the rest
 * in partitions, and a further first partition comes and goes with the block size, so most tests
 * vary the block sizes and expect the same output. The filter keeps its input history between
 * calls, so a test that needs a clean start builds a new filter or calls reset.
 */
#include "engine/dsp/FirFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using vexo::audio::FirFilter;
using vexo::audio::Signal;

using Samples = std::vector<std::vector<float>>; // [channel][sample]

// The seed is fixed, so a failure can be repeated; different seeds keep response and input
// unrelated.
Samples randomSamples (int channels, int length, unsigned seed, float scale = 1.0f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-scale, scale);
    Samples samples (size_t (channels), std::vector<float> (size_t (length), 0.0f));
    for (auto& channel : samples)
        for (auto& sample : channel)
            sample = uniform (random);
    return samples;
}

// Copies the given range of every channel; a negative length means everything from start on. There
// must be at least one channel, as the length is read from the first.
Signal<float> toSignal (const Samples& samples, int start = 0, int length = -1)
{
    const int channels = int (samples.size());
    if (length < 0)
        length = int (samples.front().size()) - start;
    Signal<float> signal (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            signal.getWritePointer (c)[i] = samples[size_t (c)][size_t (start + i)];
    return signal;
}

/** Sum over j of h[j]·x[t − j] per channel, in double precision, for every t of x. */
Samples directConvolution (const Samples& x, const Samples& h)
{
    Samples y (x.size(), std::vector<float> (x.front().size()));
    for (size_t c = 0; c < x.size(); ++c)
        for (size_t t = 0; t < x[c].size(); ++t)
        {
            // Summing in double keeps the rounding of the reference far below the tolerances the
            // filter is held to.
            double sum = 0.0;
            // Stopping at j = t treats everything before the first sample as silence, which is
            // also how a new filter must start.
            for (size_t j = 0; j < h[c].size() && j <= t; ++j)
                sum += double (h[c][j]) * double (x[c][t - j]);
            y[c][t] = float (sum);
        }
    return y;
}

/** Runs x through the filter in blocks of the given sizes (cycled) and collects output 0. */
Samples filterInBlocks (FirFilter& filter, const Samples& x, const std::vector<int>& blockSizes)
{
    const int length = int (x.front().size());
    Samples y (x.size(), std::vector<float> (size_t (length)));
    int position = 0;
    for (size_t b = 0; position < length; ++b)
    {
        // Cuts the last block to what is left: 16000 samples in blocks of 512 give 31 full blocks
        // and one of 128. Sizes must be positive, or position would never reach the end.
        const int blockSize = std::min (blockSizes[b % blockSizes.size()], length - position);
        const auto outputs = filter.process (toSignal (x, position, blockSize));
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_EQ (outputs.front().numSamples, blockSize);
        for (size_t c = 0; c < x.size(); ++c)
            for (int i = 0; i < blockSize; ++i)
                y[c][size_t (position + i)] = outputs.front().getReadPointer (int (c))[i];
        position += blockSize;
    }
    return y;
}

void expectClose (const Samples& actual, const Samples& expected, float tolerance)
{
    // Stops at the first wrong sample, so one error doesn't print thousands of lines. Only the
    // extent of expected is walked, so actual must be at least as large.
    for (size_t c = 0; c < expected.size(); ++c)
        for (size_t t = 0; t < expected[c].size(); ++t)
            ASSERT_NEAR (actual[c][t], expected[c][t], tolerance) << "channel " << c << " sample " << t;
}

// A 1 followed by zeros: convolving with it returns the input unchanged, whatever the length.
Samples unitImpulse (int channels, int length)
{
    Samples h (size_t (channels), std::vector<float> (size_t (length), 0.0f));
    for (auto& channel : h)
        channel[0] = 1.0f;
    return h;
}
} // namespace

TEST (FirFilter, SchedulesPartitionsOfGrowingSize)
{
    using Sizes = std::vector<int>;
    // The first 128 response samples are handled without a partition, so responses up to that
    // length get an empty list.
    EXPECT_EQ (FirFilter::computePartitionSizes (100), Sizes {});
    EXPECT_EQ (FirFilter::computePartitionSizes (128), Sizes {});
    // The 22 samples beyond 128 are rounded up to a partition of 32. For 300, a partition of 128
    // leaves 44, which becomes 64.
    EXPECT_EQ (FirFilter::computePartitionSizes (150), Sizes { 32 });
    EXPECT_EQ (FirFilter::computePartitionSizes (300), (Sizes { 128, 64 }));
    EXPECT_EQ (FirFilter::computePartitionSizes (1024), (Sizes { 128, 256, 512 }));
    // 128 + 128 + 256 + 512 covers 1024 samples; the remaining 416 are rounded up to a second 512.
    EXPECT_EQ (FirFilter::computePartitionSizes (1440), (Sizes { 128, 256, 512, 512 }));

    const auto filter = vexo::audio::makeFirFilter (Signal<float> (1, 1440, 0.1f));
    ASSERT_EQ (filter->partitions.size(), 4u);
    // The last partition starts after the 128 direct samples and the partitions of 128, 256 and
    // 512, and its transform is twice its size. Together they reach 1536, but scheduledLength
    // stays the true response length.
    EXPECT_EQ (filter->partitions[3]->offset, 1024);
    EXPECT_EQ (filter->partitions[3]->fftSize, 1024);
    EXPECT_EQ (filter->scheduledLength, 1440);
}

// The main property: whatever the response length and however the stream is cut into blocks
// (powers of two that switch the first partition on, odd sizes, changes mid-stream, blocks
// beyond the ring's capacity), the output equals the direct convolution from the first sample on.
TEST (FirFilter, MatchesDirectConvolutionForAnyResponseLengthAndBlocking)
{
    const std::vector<int> lengths { 1, 100, 128, 300, 1440, 3000 };
    const std::vector<std::vector<int>> blockings {
        { 64 }, { 100 }, { 512 }, { 512, 512, 500, 500, 128, 128, 37, 1024, 256, 9000, 1, 300 },
    };

    for (int length : lengths)
    {
        // Scaling by 1 / sqrt(length) keeps the output at about the same level for all response
        // lengths, so one tolerance fits them all.
        const Samples h = randomSamples (2, length, unsigned (length), 1.0f / std::sqrt (float (length)));
        const Samples x = randomSamples (2, 16000, 99);
        // Computed once per response, because the result must not depend on how the input is cut.
        const Samples expected = directConvolution (x, h);

        for (const auto& blocking : blockings)
        {
            SCOPED_TRACE (testing::Message() << "response " << length << ", first block " << blocking.front()
                                             << ", " << blocking.size() << " sizes");
            // Each blocking gets a new filter, so no history from the previous one reaches the
            // comparison.
            const auto filter = vexo::audio::makeFirFilter (toSignal (h));
            expectClose (filterInBlocks (*filter, x, blocking), expected, 5e-5f);
        }
    }
}

TEST (FirFilter, FirstPartitionFollowsPowerOfTwoBlocks)
{
    const auto filter = vexo::audio::makeFirFilter (Signal<float> (1, 1440, 0.01f));

    // A 512 block brings in a first partition with a transform of 2 · 512 that covers response
    // samples 0 to 511. The partitions at offsets 128 and 256 lie within that range and must be
    // off, or their part would be added twice; the one at 512 stays on.
    filter->process (Signal<float> (1, 512, 1.0f));
    ASSERT_NE (filter->firstPartition, nullptr);
    EXPECT_EQ (filter->firstPartition->fftSize, 1024);
    EXPECT_FALSE (filter->partitions[0]->active);
    EXPECT_FALSE (filter->partitions[1]->active);
    EXPECT_TRUE (filter->partitions[2]->active);

    // 500 is not a power of two, so the first partition goes and every regular partition has to
    // work again, or part of the response would be lost.
    filter->process (Signal<float> (1, 500, 1.0f));
    EXPECT_EQ (filter->firstPartition, nullptr);
    EXPECT_EQ (filter->firstPartitionSize, -1);
    for (const auto& partition : filter->partitions)
        EXPECT_TRUE (partition->active);
}

// A first partition is built once per size: one prepared ahead or dropped by a block of another
// length serves again (with empty queues) when that size comes back, and the output stays exact.
TEST (FirFilter, FirstPartitionsAreKeptForTheirSizeAndPreparedAhead)
{
    const Samples h = randomSamples (2, 1440, 5, 0.03f);
    const Samples x = randomSamples (2, 9000, 6);
    const auto filter = vexo::audio::makeFirFilter (toSignal (h));
    filter->prepareForBlockSize (1024);
    filter->prepareForBlockSize (100); // no first partition for such blocks: nothing to build

    // Covers the switches in turn: 1024 arrives after an odd size, repeats, gives way to 512 and
    // returns later, with 900 between the two uses of 512. The 9000 samples run into a second
    // cycle, which ends with a cut block of 680.
    const auto y = filterInBlocks (*filter, x, { 1000, 1024, 1024, 512, 900, 512, 1024, 300 });
    expectClose (y, directConvolution (x, h), 5e-5f);

    filter->process (toSignal (x, 0, 512));
    // The 500 block empties firstPartition, so finding the same address after the next 512 block
    // shows that the object was kept elsewhere meanwhile.
    const auto* kept = filter->firstPartition.get();
    filter->process (toSignal (x, 0, 500));
    filter->process (toSignal (x, 0, 512));
    EXPECT_EQ (filter->firstPartition.get(), kept) << "the 512 partition is rebuilt after one 500-sample block";
}

TEST (FirFilter, UnitImpulsePassesInputThrough)
{
    const Samples x = randomSamples (2, 3000, 5);
    {
        // The 1 lies in the direct part, and the partitions for samples 128 to 299 hold zeros.
        // With blocks of 100 there is no first partition, so no transform touches the signal and
        // exact equality can be asked for.
        const auto filter = vexo::audio::makeFirFilter (toSignal (unitImpulse (2, 300)));
        const Samples y = filterInBlocks (*filter, x, { 100 });
        EXPECT_EQ (y, x) << "the direct part and all-zero partition segments must pass input bit for bit";
    }
    {
        // With blocks of 512 the 1 falls into the first partition and the signal passes through a
        // transform, so rounding has to be allowed for.
        const auto filter = vexo::audio::makeFirFilter (toSignal (unitImpulse (2, 300)));
        expectClose (filterInBlocks (*filter, x, { 512 }), x, 1e-6f);
    }
}

TEST (FirFilter, EveryResponseFiltersTheSameInput)
{
    const Samples first = randomSamples (1, 700, 11, 0.05f);
    const Samples second = randomSamples (1, 700, 12, 0.05f);
    const Samples x = randomSamples (1, 5000, 13);

    FirFilter filter;
    // Two responses share one input and its history; process returns one output for each, in the
    // order given here.
    filter.setImpulseResponse ({ toSignal (first), toSignal (second) });
    Samples y0 (1, std::vector<float> (5000)), y1 (1, std::vector<float> (5000));
    for (int position = 0; position < 5000; position += 250)
    {
        const auto outputs = filter.process (toSignal (x, position, 250));
        // Has to stop the test here, as outputs[1] is read below.
        ASSERT_EQ (outputs.size(), 2u);
        for (int i = 0; i < 250; ++i)
        {
            y0[0][size_t (position + i)] = outputs[0].getReadPointer (0)[i];
            y1[0][size_t (position + i)] = outputs[1].getReadPointer (0)[i];
        }
    }
    expectClose (y0, directConvolution (x, first), 5e-5f);
    expectClose (y1, directConvolution (x, second), 5e-5f);
}

// After reset the filter behaves as if all earlier input had been silence, in both the direct
// and the partitioned path; a primed history counts as the input just before the next block.
TEST (FirFilter, ResetForgetsPastInputAndPrimingRestoresIt)
{
    const Samples h = randomSamples (1, 1440, 21, 0.03f);
    for (int blockSize : { 64, 512 })
    {
        SCOPED_TRACE (blockSize);
        const auto filter = vexo::audio::makeFirFilter (toSignal (h));
        // The output is ignored; the run only fills the history and queues, so that reset has
        // something to forget.
        filterInBlocks (*filter, randomSamples (1, 5000, 22), { blockSize });

        filter->reset();
        const auto silence = filter->process (Signal<float> (1, blockSize, 0.0f));
        // Compared with exactly zero: any remainder of the earlier noise would show, as the
        // response is 1440 samples long and would still carry it into this block.
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (silence.front().getReadPointer (0)[i], 0.0f) << i;

        filter->reset();
        const Samples x = randomSamples (1, 4096, 23);
        expectClose (filterInBlocks (*filter, x, { blockSize }), directConvolution (x, h), 5e-5f);

        filter->reset();
        // One stream cut at 2000: the first part is primed, the rest is filtered. A response of
        // 1440 samples looks back at most 1439, so 2000 primed samples are enough for the first
        // output to be complete.
        const Samples primed = randomSamples (1, 2000 + 4096, 24);
        filter->primeHistory (toSignal (primed, 0, 2000));
        const Samples tail = filterInBlocks (*filter, Samples { std::vector<float> (primed[0].begin() + 2000, primed[0].end()) },
                                             { blockSize });
        // Convolves the uncut stream; its sample 2000 corresponds to sample 0 of tail, so the
        // first 2000 are skipped.
        const Samples full = directConvolution (primed, h);
        expectClose (tail, Samples { std::vector<float> (full[0].begin() + 2000, full[0].end()) }, 5e-5f);
    }
}

TEST (FirFilter, RejectsInputWithTheWrongChannelCount)
{
    const auto filter = vexo::audio::makeFirFilter (Signal<float> (2, 200, 0.1f));
    EXPECT_THROW (filter->process (Signal<float> (1, 64, 1.0f)), std::invalid_argument);
    EXPECT_THROW (FirFilter().setImpulseResponse ({}), std::invalid_argument);

    // A block without channels or samples is not treated as a wrong channel count: it gives one
    // empty output for the single response.
    const auto empty = filter->process (Signal<float>());
    ASSERT_EQ (empty.size(), 1u);
    EXPECT_EQ (empty.front().numSamples, 0);
}

// Output storage is reused only once the receiver has let go of it: a block a meter still holds
// never changes under it.
TEST (FirFilter, HeldOutputsStayUntouchedByLaterBlocks)
{
    const auto filter = vexo::audio::makeFirFilter (toSignal (randomSamples (1, 700, 31, 0.05f)));
    const Samples x = randomSamples (1, 4096, 32);
    filter->process (toSignal (x, 0, 512));
    // The returned vector dies at the end of this statement, so held is the only handle to the
    // block from here on.
    const Signal<float> held = filter->process (toSignal (x, 512, 512)).front();
    // Copies the samples themselves, since a second handle would change along with the block if it
    // were overwritten.
    const std::vector<float> copy (held.getReadPointer (0), held.getReadPointer (0) + 512);
    const float* storage = held.getReadPointer (0);

    // Six more blocks, each compared by address while its own output is still alive; none may land
    // in the memory that held still uses.
    for (int position = 1024; position < 4096; position += 512)
        EXPECT_NE (filter->process (toSignal (x, position, 512)).front().getReadPointer (0), storage);
    EXPECT_EQ (std::vector<float> (held.getReadPointer (0), held.getReadPointer (0) + 512), copy);
}
