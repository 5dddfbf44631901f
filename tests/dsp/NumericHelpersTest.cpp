/*
 * Pins the rounding, decibel and power-of-two helpers to fixed values, mainly at the edges: ties,
 * zero, negative numbers, NaN and results below the floor.
 */
#include "engine/dsp/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vexo::audio;

TEST (NumericHelpers, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ (roundHalfAwayFromZero (2.5), 3);
    // Rounding by floor (x + 0.5) would give -2 here.
    EXPECT_EQ (roundHalfAwayFromZero (-2.5), -3);
    EXPECT_EQ (roundHalfAwayFromZero (0.49), 0);
    EXPECT_EQ (roundHalfAwayFromZero (-0.49), 0);
}

TEST (NumericHelpers, ConvertsBetweenGainAndDecibels)
{
    EXPECT_FLOAT_EQ (decibelsToGain (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (decibelsToGain (-6.0f), 0.5011872f);
    EXPECT_FLOAT_EQ (decibelsToGain (32.0f), 39.810717f);

    EXPECT_FLOAT_EQ (gainToDecibels (0.0f, -100.0f), -100.0f);
    EXPECT_NEAR (gainToDecibels (0.5f, -100.0f), -6.0206f, 1e-4f);
    // 0.000001 is -120 dB, so the floor of -100 applies; zero, negative and NaN gains end there
    // too, while the raw version has no floor.
    EXPECT_FLOAT_EQ (gainToDecibels (0.000001f, -100.0f), -100.0f);
    EXPECT_FLOAT_EQ (gainToDecibels (-1.0f, -100.0f), -100.0f);
    EXPECT_FLOAT_EQ (gainToDecibels (std::numeric_limits<float>::quiet_NaN(), -100.0f), -100.0f);

    EXPECT_EQ (gainToDecibelsRaw (0.0f), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (gainToDecibelsRaw (-1.0f)));
}

TEST (NumericHelpers, PowerOfTwoArithmetic)
{
    struct Row { int n, next, nearest, log2; };
    // 96 lies halfway between 64 and 128 and goes down, 97 goes up. For n below 1 the nearest
    // column is not compared.
    const Row rows[] = {
        { 129, 256, 128, 7 }, { 128, 128, 128, 7 }, { 0, 1, 1, 0 }, { 96, 128, 64, 6 },
        { 97, 128, 128, 6 }, { 1024, 1024, 1024, 10 }, { 1023, 1024, 1024, 9 }, { 1, 1, 1, 0 }, { -8, 1, 1, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.n);
        EXPECT_EQ (nextPowerOfTwo (row.n), row.next);
        if (row.n >= 1)
        {
            EXPECT_EQ (nearestPowerOfTwo (row.n), row.nearest);
        }
        EXPECT_EQ (integerLog2 (row.n), row.log2);
    }
}
