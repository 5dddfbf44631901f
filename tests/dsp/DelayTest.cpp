/*
 * Checks Delay by pushing short blocks through process and comparing the output with values worked
 * out by hand or with a shifted copy of the input. The samples still to come out wait in the
 * delay's queue, so the blocks of one test depend on each other and their order matters. The tests
 * also set the public delayLength and numChannels between blocks, and the next process call has to
 * adapt the queue to them.
 */
#include "engine/dsp/Delay.h"
#include "tests/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using vexo::audio::Delay;
using vexo::audio::Signal;
using vexo::audio::test::makeSignal;
using vexo::audio::test::samplesOf;

namespace
{
void expectNear (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Stops this helper on a size mismatch, since the loop below would otherwise read past the end
    // of the shorter vector.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-6f) << "sample " << i;
}
} // namespace

TEST (Delay, DelaysAcrossBlocksAndStartsFromZeros)
{
    Delay<float> delay;
    delay.delayLength = 3;
    // The three zeros that fill the new delay come out first, then 1 and 2; the samples 3, 4 and 5
    // stay queued for the next block.
    EXPECT_EQ (samplesOf (delay.process (makeSignal ({ { 1, 2, 3, 4, 5 } }))), (std::vector<float> { 0, 0, 0, 1, 2 }));
    EXPECT_EQ (samplesOf (delay.process (makeSignal ({ { 6, 7 } }))), (std::vector<float> { 3, 4 }));
    // 6 and 7 went in and 3 and 4 came out, which leaves 5, 6 and 7: the queue again holds exactly
    // delayLength samples.
    EXPECT_EQ (delay.queue.total, 3);
}

TEST (Delay, ZeroLengthPassesThrough)
{
    // delayLength is left at its default, so this also pins that default to zero.
    Delay<float> delay;
    const auto input = makeSignal ({ { 1, -2, 3 }, { 4, 5, 6 } });
    const auto output = delay.process (input);
    EXPECT_EQ (output.numChannels, 2);
    EXPECT_EQ (samplesOf (output, 1), samplesOf (input, 1));
}

TEST (Delay, MatchesAShiftedCopyWhateverTheBlockSizes)
{
    // With block sizes from 0 to 90, a delay of 37 meets blocks both shorter and longer than
    // itself.
    constexpr int length = 37;
    Delay<float> delay;
    delay.delayLength = length;
    std::mt19937 generator (7);
    std::uniform_int_distribution<int> blockSizes (0, 90);

    std::vector<float> input, output;
    for (int block = 0; block < 40; ++block)
    {
        const int size = blockSizes (generator);
        std::vector<float> left (static_cast<size_t> (size)), right (static_cast<size_t> (size));
        for (int i = 0; i < size; ++i)
        {
            // Numbers the samples from 1 on across blocks, so a wrong output value tells which
            // input sample it came from: after 50 samples the next block starts with 51. The
            // values stay below 3601, which a float holds exactly.
            left[static_cast<size_t> (i)] = static_cast<float> (input.size() + static_cast<size_t> (i) + 1);
            // The negated copy reveals channels that are swapped or delayed differently.
            right[static_cast<size_t> (i)] = -left[static_cast<size_t> (i)];
        }
        if (size == 0)
            continue;
        input.insert (input.end(), left.begin(), left.end());
        const auto delayed = delay.process (makeSignal ({ left, right }));
        ASSERT_EQ (delayed.numSamples, size);
        ASSERT_EQ (delayed.numChannels, 2);
        for (int i = 0; i < size; ++i)
            ASSERT_EQ (delayed.getReadPointer (1)[i], -delayed.getReadPointer (0)[i]);
        const auto samples = samplesOf (delayed);
        output.insert (output.end(), samples.begin(), samples.end());
    }

    // Exact comparison is right here, as a constant delay only moves samples. Output 37 must be
    // input 0; the condition keeps the index from going below zero.
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], i < length ? 0.0f : input[i - length]) << "sample " << i;
}

TEST (Delay, ShorteningCrossfadesTheOldIntoTheNewDelay)
{
    Delay<float> delay;
    delay.delayLength = 4;
    delay.process (makeSignal ({ { 10, 20, 30, 40 } }));  // the line now holds 10, 20, 30, 40

    // The old output 10, 20 fades into the newest samples 30, 40 with weights 1, 0 and then a half
    // each. That gives 10 and 30, after which the pushed 1 follows and 2, 3 stay queued.
    delay.delayLength = 2;
    // The line becomes 10, (20 + 40) / 2 before the block is pushed.
    expectNear (samplesOf (delay.process (makeSignal ({ { 1, 2, 3 } }))), { 10, 30, 1 });
    EXPECT_EQ (delay.queue.total, 2);

    // At length zero no sample may stay behind, so the queued 2 and 3 are dropped and the block
    // comes straight out.
    delay.delayLength = 0;
    EXPECT_EQ (samplesOf (delay.process (makeSignal ({ { 7, 8 } }))), (std::vector<float> { 7, 8 }));
}

TEST (Delay, LengtheningFadesThePendingSamplesOutAndInAgainLater)
{
    Delay<float> delay;
    delay.delayLength = 2;
    delay.process (makeSignal ({ { 10, 20 } }));  // the line holds 10, 20

    // The two queued samples are used twice: fading out in places 0 and 1 (10 · 1, 20 · .854) and
    // fading in again in places 2 and 3 (10 · 0, 20 · .146). The pushed zeros follow.
    delay.delayLength = 4;
    // Ramps of length 4: down 1, .854, .5, .146 and up 0, .146, .5, .854 (first two values used).
    expectNear (samplesOf (delay.process (makeSignal ({ { 0, 0, 0, 0, 0, 0 } }))),
                { 10, 20 * 0.8535534f, 0, 20 * 0.1464466f, 0, 0 });
    EXPECT_EQ (delay.queue.total, 4);
}

TEST (Delay, AChannelChangeOrAResetByTheOwnerRestartsFromZeros)
{
    Delay<float> delay;
    delay.delayLength = 2;
    delay.process (makeSignal ({ { 1, 2, 3 } }));

    // The mono samples 2 and 3 are still queued, but they don't fit a stereo block, so both
    // channels start again with two zeros.
    const auto stereo = delay.process (makeSignal ({ { 4, 5, 6 }, { 7, 8, 9 } }));
    EXPECT_EQ (samplesOf (stereo, 0), (std::vector<float> { 0, 0, 4 }));
    EXPECT_EQ (samplesOf (stereo, 1), (std::vector<float> { 0, 0, 7 }));

    // Zero channels makes the next stereo block count as a channel change. Without it, 8 and 9
    // would come out of channel 1.
    delay.numChannels = 0;
    const auto restarted = delay.process (makeSignal ({ { 1, 1 }, { 1, 1 } }));
    EXPECT_EQ (samplesOf (restarted, 1), (std::vector<float> { 0, 0 }));
}

TEST (Delay, WritesIntoAKeptOutputHandleWithoutTouchingOnesHandedOn)
{
    Delay<float> delay;
    delay.delayLength = 1;
    Signal<float> output;
    delay.process (makeSignal ({ { 1, 2, 3 } }), output);
    EXPECT_EQ (samplesOf (output), (std::vector<float> { 0, 1, 2 }));
    const auto* storage = output.storage.get();

    // No other handle holds the output here, so its memory must be reused, even for a shorter
    // block.
    delay.process (makeSignal ({ { 4, 5 } }), output);
    EXPECT_EQ (output.storage.get(), storage);
    EXPECT_EQ (samplesOf (output), (std::vector<float> { 3, 4 }));

    // With this second handle alive, process must give output other memory, or the 3 and 4 seen
    // through handedOn would change.
    const auto handedOn = output;
    delay.process (makeSignal ({ { 6, 7 } }), output);
    EXPECT_EQ (samplesOf (handedOn), (std::vector<float> { 3, 4 }));
    EXPECT_EQ (samplesOf (output), (std::vector<float> { 5, 6 }));

    // Input and output are the same Signal, so the input must be taken in before the output
    // overwrites it. The 9 that comes out of the next call shows that it was.
    auto block = makeSignal ({ { 8, 9 } });
    delay.process (block, block);
    EXPECT_EQ (samplesOf (block), (std::vector<float> { 7, 8 }));
    EXPECT_EQ (samplesOf (delay.process (makeSignal ({ { 0 } }))), (std::vector<float> { 9 }));
}
