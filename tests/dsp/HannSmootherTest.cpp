#include "engine/dsp/HannSmoother.h"
#include "engine/dsp/SignalFunctions.h"

#include <gtest/gtest.h>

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
