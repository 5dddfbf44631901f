/*
 * Exercises the free functions that build or combine signals, from element-wise arithmetic to fade
 * ramps, windows and complex products. Inputs are tiny signals written out by hand, one inner list
 * per channel, and results are read back a channel at a time. Values that floats represent exactly
 * are compared with plain equality, while cosine-based results go through expectSamplesNear with a
 * tolerance of 1e-6. The tests share no state, so they can run in any order.
 */
#include "engine/dsp/SignalFunctions.h"
#include "tests/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

using namespace vexo::audio;
using vexo::audio::test::makeSignal;
using vexo::audio::test::samplesOf;

namespace
{
// The length check is a fatal assertion: it leaves this helper before the loop could read past the
// signal's end, but the calling test carries on afterwards.
void expectSamplesNear (const Signal<float>& signal, int channel, const std::vector<float>& expected)
{
    ASSERT_EQ (signal.numSamples, static_cast<int> (expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (signal.getReadPointer (channel)[i], expected[i], 1e-6f) << "channel " << channel << " sample " << i;
}
} // namespace

TEST (SignalFunctions, ElementWiseResultsTakeTheFirstOperandsShape)
{
    const auto x = makeSignal ({ { -2, -0.5f, 0.5f, 3 }, { 1, 2, 4, 8 } });
    const auto wider = makeSignal ({ { 2, 2, 2, 2, 9 }, { 0.5f, 0.5f, 0.5f, 0.5f, 9 }, { 7, 7, 7, 7, 7 } });

    EXPECT_EQ (samplesOf (clip (x, -1, 1), 0), (std::vector<float> { -1, -0.5f, 0.5f, 1 }));
    EXPECT_EQ (samplesOf (abs (x), 0), (std::vector<float> { 2, 0.5f, 0.5f, 3 }));
    EXPECT_EQ (samplesOf (divide (x, 4), 1), (std::vector<float> { 0.25f, 0.5f, 1, 2 }));
    EXPECT_EQ (samplesOf (add (x, 1), 0), (std::vector<float> { -1, 0.5f, 1.5f, 4 }));
    EXPECT_EQ (samplesOf (multiply (x, -2), 1), (std::vector<float> { -2, -4, -8, -16 }));

    // The result is 2 channels of 4 samples like x. The fifth samples (9) and the third channel
    // (7) of the wider operand are ignored, so channel 1 is 1, 2, 4, 8 times 0.5.
    const auto product = multiply (x, wider);
    EXPECT_EQ (product.numChannels, 2);
    EXPECT_EQ (product.numSamples, 4);
    EXPECT_EQ (samplesOf (product, 1), (std::vector<float> { 0.5f, 1, 2, 4 }));
    EXPECT_EQ (samplesOf (add (x, wider), 0), (std::vector<float> { 0, 1.5f, 2.5f, 5 }));

    // The second operand has to cover the first in channels and samples. Here x is too small on
    // both counts; in the next line the sample count fits but a channel is missing.
    EXPECT_THROW (multiply (wider, x), std::invalid_argument);
    EXPECT_THROW (add (x, makeSignal ({ { 1, 1, 1, 1 } })), std::invalid_argument);
    EXPECT_TRUE (abs (Signal<float>()).isEmpty());

    // The operands are never changed.
    EXPECT_EQ (samplesOf (x, 0), (std::vector<float> { -2, -0.5f, 0.5f, 3 }));
}

// Decibels are 20 log10 of the sample, so 10 gives 20 and 0.5 gives about -6.02. Nothing is
// clamped: zero becomes minus infinity and a negative sample NaN, which callers have to expect.
TEST (SignalFunctions, DecibelsHaveNoFloor)
{
    const auto decibels = toDecibels (makeSignal ({ { 1, 10, 0.5f, 0, -1 } }));
    EXPECT_EQ (decibels.getReadPointer (0)[0], 0.0f);
    EXPECT_FLOAT_EQ (decibels.getReadPointer (0)[1], 20.0f);
    EXPECT_NEAR (decibels.getReadPointer (0)[2], -6.0206f, 1e-4f);
    EXPECT_EQ (decibels.getReadPointer (0)[3], -std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (decibels.getReadPointer (0)[4]));
}

TEST (SignalFunctions, ConcatenatesAndDuplicates)
{
    const auto a = makeSignal ({ { 1, 2 }, { 3, 4 } });
    const auto b = makeSignal ({ { 5 }, { 6 }, { 7 } });
    // The first operand fixes the channel count: channel 1 becomes 3, 4 followed by 6, and the
    // third channel of b is dropped. The reverse order throws, since a cannot supply a third
    // channel.
    const auto joined = concatenate (a, b);
    EXPECT_EQ (joined.numChannels, 2);
    EXPECT_EQ (samplesOf (joined, 1), (std::vector<float> { 3, 4, 6 }));
    EXPECT_EQ (samplesOf (concatenate (a, Signal<float>()), 0), (std::vector<float> { 1, 2 }));
    EXPECT_THROW (concatenate (b, a), std::invalid_argument);

    const auto mono = makeSignal ({ { 1, -1, 0.5f } });
    // With the channel count already right, the result shares the input's storage instead of
    // copying it.
    EXPECT_EQ (duplicateFirstChannel (mono, 1).storage, mono.storage);
    const auto triple = duplicateFirstChannel (mono, 3);
    EXPECT_EQ (triple.numChannels, 3);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ (samplesOf (triple, channel), samplesOf (mono, 0));
}

TEST (SignalFunctions, FadeRampsAreRaisedCosinesThatStopShortOfTheEnd)
{
    // Sample i of n is end + (start - end) * (0.5 + 0.5 cos(pi i / n)). For i = 1 of 4 that is 0.5
    // + 0.5 cos(45°) = 0.8536. The end value belongs to i = n, one past the last sample, so a
    // following block can start with it.
    const auto down = makeFadeRamp (1, 1.0f, 4, 0.0f);
    expectSamplesNear (down, 0, { 1.0f, 0.8535534f, 0.5f, 0.1464466f });

    const auto up = makeFadeRamp (2, -1.0f, 4, 3.0f);
    EXPECT_EQ (up.numChannels, 2);
    expectSamplesNear (up, 1, { -1.0f, -0.4142136f, 1.0f, 2.4142136f });

    expectSamplesNear (makeFadeRamp (1, 0.7f, 3, 0.7f), 0, { 0.7f, 0.7f, 0.7f });
    // A ramp of one sample holds just the start value.
    expectSamplesNear (makeFadeRamp (1, 0.25f, 1, 1.0f), 0, { 0.25f });
    EXPECT_TRUE (makeFadeRamp (1, 0.0f, 0, 1.0f).isEmpty());
}

TEST (SignalFunctions, HannWindowIsSymmetricWithoutZeroEnds)
{
    // The values follow sin²(pi (i + 0.5) / n): for n = 4 the first is sin²(22.5°) = 0.1464. The
    // half-sample offset keeps both ends above zero, and an odd length reaches exactly 1 in the
    // middle.
    const auto window = makeHannWindow (4);
    EXPECT_EQ (window.numChannels, 1);
    expectSamplesNear (window, 0, { 0.1464466f, 0.8535534f, 0.8535534f, 0.1464466f });

    const auto odd = makeHannWindow (7);
    expectSamplesNear (odd, 0, { 0.0495156f, 0.3887395f, 0.8117449f, 1.0f, 0.8117449f, 0.3887395f, 0.0495156f });
    EXPECT_TRUE (makeHannWindow (0).isEmpty());
}

TEST (SignalFunctions, ConvertsBetweenPrecisions)
{
    const auto x = makeSignal ({ { 0.1f, -3.5f, 1e-3f }, { 2, 4, 8 } });
    const auto widened = toDouble (x);
    EXPECT_EQ (widened.numChannels, 2);
    // Every float has an exact double, so the expected value is the widened 0.1f, not the double
    // 0.1, and the way back restores each sample without tolerance.
    EXPECT_EQ (widened.getReadPointer (0)[0], static_cast<double> (0.1f));
    const auto narrowed = Signal<float>::toFloat (widened);
    EXPECT_EQ (samplesOf (narrowed, 0), samplesOf (x, 0));
    EXPECT_EQ (samplesOf (narrowed, 1), samplesOf (x, 1));
}

TEST (SignalFunctions, MultipliesSpectra)
{
    // The second spectrum is larger in both directions, so the first operand's shape applies here
    // too. (1 + 2i)(3 + 4i) = -5 + 10i; a product with the conjugate would give 11 + 2i instead.
    Signal<std::complex<float>> a (1, 2), b (2, 3);
    a.getWritePointer (0)[0] = { 1, 2 };
    a.getWritePointer (0)[1] = { 0, -1 };
    b.getWritePointer (0)[0] = { 3, 4 };
    b.getWritePointer (0)[1] = { 0, -1 };
    const auto product = multiply (a, b);
    EXPECT_EQ (product.numSamples, 2);
    EXPECT_EQ (product.getReadPointer (0)[0], std::complex<float> (-5, 10));
    EXPECT_EQ (product.getReadPointer (0)[1], std::complex<float> (-1, 0));
}
