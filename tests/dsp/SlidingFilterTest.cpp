/*
 * Checks a sliding maximum (mode 0) and minimum (mode 1) against results worked out by hand and
 * against a direct search over the same samples. Input goes through makeBlock into
 * SlidingFilter::process and comes back out through samplesOf, usually in several blocks. A filter
 * carries its window from one call of process to the next, so the order of calls within a test
 * matters and each test starts with its own filter. The later tests change the window length, the
 * channel count and the output handle between calls and check what the window still holds.
 */
#include "engine/dsp/SlidingFilter.h"
#include "tests/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using vexo::audio::Signal;
using vexo::audio::SlidingFilter;
using vexo::audio::test::samplesOf;

namespace
{
// Channel c holds the samples times c + 1, so channel 1 is the doubled input and mixed-up channels
// show in the results. The positive factor keeps the order of the samples, so the expected maximum
// or minimum is scaled by the same factor.
Signal<float> makeBlock (const std::vector<float>& samples, int numChannels = 1)
{
    Signal<float> block (numChannels, static_cast<int> (samples.size()));
    for (int channel = 0; channel < numChannels; ++channel)
        for (size_t i = 0; i < samples.size(); ++i)
            block.getWritePointer (channel)[i] = samples[i] * static_cast<float> (channel + 1);
    return block;
}

// Feeds samples in blocks of the given sizes (cycled) and collects channel 0.
std::vector<float> filterInBlocks (SlidingFilter<float>& filter, const std::vector<float>& samples, const std::vector<int>& blockSizes)
{
    std::vector<float> output;
    size_t position = 0;
    // The loop ends only once position reaches the end, so blockSizes needs at least one size
    // above zero.
    for (size_t block = 0; position < samples.size(); ++block)
    {
        // The last block is cut to what remains: six samples with sizes 4, 0, 1 run as 4, nothing,
        // 1, and then 1 instead of 4.
        const auto size = std::min (static_cast<size_t> (blockSizes[block % blockSizes.size()]), samples.size() - position);
        const std::vector<float> part (samples.begin() + static_cast<long> (position), samples.begin() + static_cast<long> (position + size));
        position += size;
        // A size of zero makes no call to the filter, but the block index still moves on to the
        // next size.
        if (part.empty())
            continue;
        const auto filtered = samplesOf (filter.process (makeBlock (part)));
        output.insert (output.end(), filtered.begin(), filtered.end());
    }
    return output;
}
} // namespace

TEST (SlidingFilter, MinimumHoldsAcrossBlockBoundaries)
{
    const std::vector<float> input { 5, 3, 4, 6, 2, 7 };
    // With three samples in the window, index 3 sees 3, 4, 6 and gives 3; index 4 sees 4, 6, 2 and
    // gives 2. The first two outputs come from a window that is not full yet.
    const std::vector<float> expected { 5, 3, 3, 3, 2, 2 };

    for (const auto& blockSizes : { std::vector<int> { 6 }, std::vector<int> { 1 }, std::vector<int> { 2, 4 }, std::vector<int> { 4, 0, 1 } })
    {
        SlidingFilter<float> filter;
        filter.windowLength = 3;
        filter.mode = 1;
        EXPECT_EQ (filterInBlocks (filter, input, blockSizes), expected);
        // The counter counts samples, not blocks or calls, so it ends at 6 for each of the splits.
        EXPECT_EQ (filter.sampleCounter, 6);
    }
}

TEST (SlidingFilter, MatchesABruteForceWindowForEveryModeAndLength)
{
    // The fixed seed gives the same input on each run, so a failure can be repeated.
    std::mt19937 generator (11);
    std::uniform_int_distribution<int> values (-20, 20);  // coarse values, so equal samples are common
    std::vector<float> input (700);
    for (auto& sample : input)
        sample = static_cast<float> (values (generator));

    for (int mode : { 0, 1 })
        for (int width : { 1, 2, 5, 64, 129, 1000 })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " width " << width);
            SlidingFilter<float> filter;
            filter.windowLength = width;
            filter.mode = mode;
            // One round of sizes adds up to 335, so two rounds cover 670 samples and the rest runs
            // as 17 and 13. Widths of 64 and more thus reach back over several blocks.
            const auto output = filterInBlocks (filter, input, { 17, 64, 1, 250, 3 });

            for (size_t n = 0; n < input.size(); ++n)
            {
                // The window begins at n - width + 1, or at 0 while it is filling: width 5 gives 0
                // for n = 3 and 3 for n = 7. Comparing first keeps the unsigned subtraction from
                // wrapping.
                const auto first = input.begin() + static_cast<long> (n >= static_cast<size_t> (width) ? n - static_cast<size_t> (width) + 1 : 0);
                const auto last = input.begin() + static_cast<long> (n + 1);
                const float expected = mode == 0 ? *std::max_element (first, last) : *std::min_element (first, last);
                ASSERT_EQ (output[n], expected) << "sample " << n;
            }
        }
}

// The owner changes the window between blocks (the limiter's look-ahead). A shorter window applies at
// once; a longer one fills up again from the samples the shorter one still held, as the samples that
// had left it stay gone.
TEST (SlidingFilter, KeepsWhatTheWindowHeldWhenItsLengthChanges)
{
    std::mt19937 generator (5);
    std::uniform_int_distribution<int> values (-50, 50);
    const std::vector<std::pair<int, int>> blocks { { 40, 7 }, { 90, 30 }, { 33, 30 }, { 64, 3 }, { 5, 50 },
                                                    { 120, 50 }, { 70, 1 }, { 60, 16 }, { 200, 64 } }; // {samples, width}
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE (testing::Message() << "mode " << mode);
        SlidingFilter<float> filter;
        filter.mode = mode;
        std::vector<float> seen;
        // Index in seen of the oldest sample the window still holds. It never moves back, which is
        // how the reference models that dropped samples stay gone.
        size_t oldestKept = 0;
        for (const auto& [length, width] : blocks)
        {
            filter.windowLength = width;
            std::vector<float> block (static_cast<size_t> (length));
            for (auto& sample : block)
                sample = static_cast<float> (values (generator));
            // Two channels (the second doubled), which the filter runs side by side.
            const auto filtered = filter.process (makeBlock (block, 2));
            const auto output = samplesOf (filtered, 0);
            const auto doubled = samplesOf (filtered, 1);

            for (size_t i = 0; i < block.size(); ++i)
            {
                seen.push_back (block[i]);
                const size_t n = seen.size() - 1;
                // After 40 samples at width 7 this is 33. At width 30 the next sample alone would
                // give 41 - 30 = 11, but the maximum keeps 33, so the window grows from 8 samples
                // until it holds 30 again at n = 62.
                oldestKept = std::max (oldestKept, n + 1 >= static_cast<size_t> (width) ? n + 1 - static_cast<size_t> (width) : 0);
                // Taken after push_back, which may move the vector's storage and invalidate older
                // iterators.
                const auto first = seen.begin() + static_cast<long> (oldestKept);
                const float expected = mode == 0 ? *std::max_element (first, seen.end()) : *std::min_element (first, seen.end());
                ASSERT_EQ (output[i], expected) << "sample " << n << " width " << width;
                ASSERT_EQ (doubled[i], 2.0f * expected) << "second channel, sample " << n << " width " << width;
            }
        }
    }
}

TEST (SlidingFilter, MaximumOverOneSampleIsTheInput)
{
    SlidingFilter<float> filter;
    filter.windowLength = 1;
    filter.mode = 0;
    const std::vector<float> input { 0.5f, -1, 3, 3, -7 };
    EXPECT_EQ (samplesOf (filter.process (makeBlock (input))), input);
}

TEST (SlidingFilter, ChannelsThatStayKeepTheirWindowsAndResetEmptiesThem)
{
    SlidingFilter<float> filter;
    filter.windowLength = 4;
    filter.mode = 0;
    filter.process (makeBlock ({ 9, 1 }, 1));

    // Channel 0 still remembers the 9; the added channel starts from nothing (its input is 2 × x).
    const auto stereo = filter.process (makeBlock ({ 2, 3 }, 2));
    EXPECT_EQ (samplesOf (stereo, 0), (std::vector<float> { 9, 9 }));
    EXPECT_EQ (samplesOf (stereo, 1), (std::vector<float> { 4, 6 }));
    // Two blocks of two samples make 4; the second channel does not count extra.
    EXPECT_EQ (filter.sampleCounter, 4);

    filter.reset();
    EXPECT_EQ (filter.sampleCounter, 0);
    EXPECT_EQ (filter.numChannels, 0);
    // reset() clears the window, the counter and the channel count but leaves the settings alone.
    EXPECT_EQ (filter.windowLength, 4);
    EXPECT_EQ (samplesOf (filter.process (makeBlock ({ 1, 2 }, 2)), 0), (std::vector<float> { 1, 2 }));

    // Dropping to one channel and back: the re-added channel starts empty.
    filter.process (makeBlock ({ 0 }, 1));
    // Channel 1 last held 2 and 4, so a window that survived the mono block would give 4 here
    // instead of -10.
    EXPECT_EQ (samplesOf (filter.process (makeBlock ({ -5 }, 2)), 1), (std::vector<float> { -10 }));
}

TEST (SlidingFilter, ReusesAKeptOutputHandleButNeverWritesOneThatWasHandedOn)
{
    SlidingFilter<float> filter;
    filter.windowLength = 2;
    filter.mode = 1;

    Signal<float> output;
    filter.process (makeBlock ({ 4, 3, 5 }), output);
    EXPECT_EQ (samplesOf (output), (std::vector<float> { 4, 3, 3 }));
    // The address is kept to tell reused storage from newly allocated storage.
    const auto* storage = output.storage.get();

    filter.process (makeBlock ({ 6, 7 }), output);
    EXPECT_EQ (output.storage.get(), storage);
    // The 5 from the previous block is still in the window, so the first minimum is min (5, 6) =
    // 5.
    EXPECT_EQ (samplesOf (output), (std::vector<float> { 5, 6 }));

    // From here a second handle refers to the same samples, so the next call has to leave them as
    // they are.
    const auto handedOn = output;
    filter.process (makeBlock ({ 1, 1 }), output);
    EXPECT_EQ (samplesOf (handedOn), (std::vector<float> { 5, 6 }));
    EXPECT_EQ (samplesOf (output), (std::vector<float> { 1, 1 }));

    // In place: the input block itself receives the result, also when another handle shares it.
    auto block = makeBlock ({ 9, 0, 2 });
    const auto sharer = block;
    filter.process (block, block);
    // The window held a 1 from the block before: min (1, 9) = 1, min (9, 0) = 0, min (0, 2) = 0.
    EXPECT_EQ (samplesOf (block), (std::vector<float> { 1, 0, 0 }));
    EXPECT_EQ (samplesOf (sharer), (std::vector<float> { 9, 0, 2 }));
    // The window has to hold the input 2, not the 0 that was written over it: min (2, 1) = 1,
    // whereas min (0, 1) would give 0.
    filter.process (block, block);  // the window still holds 0, 2
    EXPECT_EQ (samplesOf (block), (std::vector<float> { 1, 0, 0 }));
}
