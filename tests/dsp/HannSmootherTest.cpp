#include "engine/dsp/HannSmoother.h"
#include "engine/dsp/SignalFunctions.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

using vexo::audio::HannSmoother;
using vexo::audio::Signal;

namespace
{
/** The smoother as a plain FIR: the Hann window scaled by 2 / L in single precision, convolved in
    double with the input preceded by L samples of each channel's primed value. */
std::vector<std::vector<double>> directSmoothing (const std::vector<std::vector<float>>& x, int length,
                                                  const std::vector<float>& primed)
{
    auto window = vexo::audio::makeHannWindow (length);
    window.multiplyBy (2.0f / static_cast<float> (length));
    std::vector<std::vector<double>> y (x.size());
    for (size_t c = 0; c < x.size(); ++c)
        for (size_t t = 0; t < x[c].size(); ++t)
        {
            double sum = 0.0;
            for (int j = 0; j < length; ++j)
            {
                const auto back = static_cast<long> (t) - j;
                sum += double (window.getReadPointer (0)[j]) * (back >= 0 ? double (x[c][size_t (back)]) : double (primed[c]));
            }
            y[c].push_back (sum);
        }
    return y;
}

/** The smoother's outputs for x (channels × samples) fed in blocks of the given sizes, in turn. */
std::vector<std::vector<float>> smoothInBlocks (HannSmoother& smoother, const std::vector<std::vector<float>>& x,
                                                const std::vector<int>& blockSizes)
{
    std::vector<std::vector<float>> y (x.size());
    Signal<float> output;
    size_t position = 0;
    for (size_t b = 0; position < x[0].size(); ++b)
    {
        const int n = int (std::min (size_t (blockSizes[b % blockSizes.size()]), x[0].size() - position));
        Signal<float> block (int (x.size()), n);
        for (size_t c = 0; c < x.size(); ++c)
            std::copy_n (x[c].begin() + long (position), n, block.getWritePointer (int (c)));
        smoother.process (block, output);
        EXPECT_EQ (output.numSamples, n);
        for (size_t c = 0; c < x.size(); ++c)
            y[c].insert (y[c].end(), output.getReadPointer (int (c)), output.getReadPointer (int (c)) + n);
        position += size_t (n);
    }
    return y;
}

/** Gain-like test input: uniform in [0, 1) with runs of deep dips. */
std::vector<std::vector<float>> gainLikeInput (int numChannels, size_t numSamples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    std::vector<std::vector<float>> x (static_cast<size_t> (numChannels), std::vector<float> (numSamples));
    for (auto& channel : x)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = i % 500 < 40 ? 0.05f : uniform (random);
    return x;
}

/** Largest difference between y and the direct convolution, at every stride-th sample from first on. */
double largestErrorAgainstDirect (const std::vector<std::vector<float>>& x, const std::vector<std::vector<float>>& y,
                                  int length, const std::vector<float>& primed, size_t stride, size_t first = 0)
{
    auto window = vexo::audio::makeHannWindow (length);
    window.multiplyBy (2.0f / static_cast<float> (length));
    const float* taps = window.getReadPointer (0);
    double largest = 0.0;
    for (size_t c = 0; c < x.size(); ++c)
        for (size_t t = first; t < x[c].size(); t += stride)
        {
            double expected = 0.0;
            for (int j = 0; j < length; ++j)
            {
                const auto back = static_cast<long> (t) - j;
                expected += double (taps[j]) * (back >= 0 ? double (x[c][size_t (back)]) : double (primed[c]));
            }
            largest = std::max (largest, std::abs (double (y[c][t]) - expected));
        }
    return largest;
}
} // namespace

// Many windows long, in blocks that straddle the points where the running sums are recomputed, from a
// primed past: the same as the direct convolution to float precision.
TEST (HannSmoother, MatchesTheDirectConvolutionWithTheScaledWindow)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    for (int length : { 3, 360, 1440 })
    {
        SCOPED_TRACE (testing::Message() << "L " << length);
        std::vector<std::vector<float>> x (2, std::vector<float> (size_t (length) * 7 + 123));
        for (auto& channel : x)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = i % 500 < 40 ? 0.05f : uniform (random); // deep dips like gain reductions

        const std::vector<float> primed { 0.5f, 1.0f };
        HannSmoother smoother;
        smoother.setLength (length, 2);
        smoother.prime (primed);
        const auto expected = directSmoothing (x, length, primed);

        Signal<float> output;
        const std::vector<int> blockSizes { 512, 1, 777, 2048, 64 };
        size_t position = 0;
        double largestError = 0.0;
        for (size_t b = 0; position < x[0].size(); ++b)
        {
            const int n = int (std::min (size_t (blockSizes[b % blockSizes.size()]), x[0].size() - position));
            Signal<float> block (2, n);
            for (int c = 0; c < 2; ++c)
                std::copy_n (x[size_t (c)].begin() + long (position), n, block.getWritePointer (c));
            smoother.process (block, output);
            ASSERT_EQ (output.numSamples, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    largestError = std::max (largestError, std::abs (double (output.getReadPointer (c)[i]) - expected[size_t (c)][position + size_t (i)]));
            position += size_t (n);
        }
        EXPECT_LT (largestError, 1e-6);
    }
}

TEST (HannSmoother, ResetForgetsThePastAndChannelsMustMatch)
{
    HannSmoother smoother;
    smoother.setLength (8, 1);
    Signal<float> output;
    smoother.process (Signal<float> (1, 20, 1.0f), output);
    EXPECT_NEAR (output.getReadPointer (0)[19], 1.0f, 1e-6f);

    smoother.reset();
    smoother.process (Signal<float> (1, 4, 0.0f), output);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (output.getReadPointer (0)[i], 0.0f);

    EXPECT_THROW (smoother.process (Signal<float> (2, 4, 0.0f), output), std::invalid_argument);
}

// Lengths below, at and past the eight-sample groups, one to three channels, and block sizes that end
// anywhere in a group and span the ring's wrap.
TEST (HannSmoother, AnyLengthChannelCountAndBlockingMatchesTheDirectConvolution)
{
    struct Case
    {
        int length, numChannels;
        std::vector<int> blockSizes;
    };
    const std::vector<Case> cases {
        { 1, 1, { 1, 5, 3 } },       { 2, 2, { 3, 1 } },       { 7, 3, { 5, 1, 13 } },     { 8, 1, { 8, 16, 3 } },
        { 9, 2, { 4, 17, 9 } },      { 257, 3, { 255, 9, 1000 } }, { 360, 1, { 360, 720, 7 } }, { 1000, 2, { 4096 } },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testing::Message() << "L " << testCase.length << ", channels " << testCase.numChannels);
        const auto x = gainLikeInput (testCase.numChannels, size_t (testCase.length) * 5 + 1031, 11);
        std::vector<float> primed (size_t (testCase.numChannels));
        for (size_t c = 0; c < primed.size(); ++c)
            primed[c] = 0.25f + 0.5f * float (c);
        HannSmoother smoother;
        smoother.setLength (testCase.length, testCase.numChannels);
        smoother.prime (primed);
        const auto y = smoothInBlocks (smoother, x, testCase.blockSizes);
        EXPECT_LT (largestErrorAgainstDirect (x, y, testCase.length, primed, 1), 1e-6);
    }
}

// The longest window (30 ms at 48 kHz, four times over-sampled) over many passes of the ring in
// blocks of odd sizes: rounding does not build up.
TEST (HannSmoother, LongestWindowStaysPreciseOverLongRuns)
{
    const int length = 5760;
    const auto x = gainLikeInput (2, size_t (length) * 40 + 77, 5);
    const std::vector<float> primed { 1.0f, 0.1f };
    HannSmoother smoother;
    smoother.setLength (length, 2);
    smoother.prime (primed);
    const auto y = smoothInBlocks (smoother, x, { 2048, 333, 4096, 1 });
    EXPECT_LT (largestErrorAgainstDirect (x, y, length, primed, 97), 1e-6);
}

// Priming or resetting part-way through the ring: the output continues from the new past alone.
TEST (HannSmoother, PrimeAndResetMidRingStartAfresh)
{
    for (const bool useReset : { false, true })
    {
        SCOPED_TRACE (useReset ? "reset" : "prime");
        const int length = 100;
        HannSmoother smoother;
        smoother.setLength (length, 2);
        smoothInBlocks (smoother, gainLikeInput (2, 237, 3), { 64 }); // leaves the ring part-way round
        const std::vector<float> primed = useReset ? std::vector<float> { 0.0f, 0.0f }
                                                   : std::vector<float> { 0.75f, 0.3f };
        if (useReset)
            smoother.reset();
        else
            smoother.prime (primed);
        const auto x = gainLikeInput (2, size_t (length) * 6 + 13, 4);
        const auto y = smoothInBlocks (smoother, x, { 31, 200 });
        EXPECT_LT (largestErrorAgainstDirect (x, y, length, primed, 1), 1e-6);
    }
}

// A sample that is not a number spoils the output while it is in the window and until the sums are
// next taken afresh, never for longer.
TEST (HannSmoother, RecoversFromANaNWithinTwoPassesOfTheRing)
{
    const int length = 50;
    auto x = gainLikeInput (2, 600, 8);
    const size_t spoiled = 121;
    x[0][spoiled] = std::numeric_limits<float>::quiet_NaN();
    x[1][spoiled] = std::numeric_limits<float>::infinity();
    HannSmoother smoother;
    smoother.setLength (length, 2);
    smoother.prime ({ 1.0f, 1.0f });
    const auto y = smoothInBlocks (smoother, x, { 37 });
    EXPECT_LT (largestErrorAgainstDirect (x, y, length, { 1.0f, 1.0f }, 1, spoiled + 2 * size_t (length)), 1e-6);
}
