/*
 * Checks how a limiter turns signal levels into gains and how those gains are linked across
 * channels. Small cases compare against numbers worked out by hand, and longer ones compare
 * against a plain scalar version of the same recurrence written here. computeGain carries the
 * gain, peak follower and mean level of each channel from one call to the next, so the tests call
 * resetState for the channel count first, then overwrite single state fields to set up a
 * situation. linkChannels is static and keeps no such state, so it is tested on gains alone.
 */
#include "engine/dsp/LimiterGainComputer.h"
#include "engine/dsp/NumericHelpers.h"
#include "tests/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using vexo::audio::LimiterGainComputer;
using vexo::audio::Signal;

namespace
{
using vexo::audio::test::makeSignal;

// Auto-release is off here so that the release stays one fixed coefficient; tests that need it
// switch it on. The one-second release moves the gain very little per sample, which keeps it
// clearly apart from the 2 ms attack.
LimiterGainComputer::Settings plainSettings()
{
    LimiterGainComputer::Settings settings;
    settings.attackMs = 2.0f;
    settings.releaseMs = 1000.0f;
    settings.autoRelease = false;
    settings.operatingRate = 48000.0;
    return settings;
}
} // namespace

TEST (LimiterGainComputer, CoefficientsReachNinetyPercentInTheirTime)
{
    const auto k = LimiterGainComputer::makeCoefficients (plainSettings());
    // A coefficient is 1 - 10^(-1/n), with n the time in samples, so a tenth of the distance is
    // left after n steps. For the attack n = 0.002 * 48000 = 96, giving 1 - 10^(-1/96), about
    // 0.0237.
    EXPECT_NEAR (k.attack, 0.0237f, 0.00005f);
    EXPECT_FLOAT_EQ (k.release, static_cast<float> (1.0 - std::pow (10.0, -1.0 / 48000.0)));
    // The mean level has no setting of its own: 9600 samples is 200 ms at this rate.
    EXPECT_FLOAT_EQ (k.mean, static_cast<float> (1.0 - std::pow (10.0, -1.0 / 9600.0)));
}

TEST (LimiterGainComputer, AttacksTowardsTheFullScaleGainOfALoudLevel)
{
    LimiterGainComputer computer;
    computer.resetState (1);
    const Signal<float> level (1, 2000, 2.0f);
    const auto gain = computer.computeGain (level, plainSettings());

    ASSERT_EQ (gain.numSamples, 2000);
    // The target is 1 / 2 = 0.5 and the gain starts at 1, so the first step gives 1 - 0.0237 * 0.5
    // = 0.98815. The output already includes the step made for its own sample.
    EXPECT_NEAR (gain.getReadPointer (0)[0], 0.98815f, 0.00003f);
    for (int i = 1; i < gain.numSamples; ++i)
        ASSERT_LE (gain.getReadPointer (0)[i], gain.getReadPointer (0)[i - 1]);
    // 2000 samples are more than twenty attack times of 96, so what is left of the distance is far
    // below the tolerance.
    EXPECT_NEAR (gain.getReadPointer (0)[1999], 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ (computer.gainState[0], gain.getReadPointer (0)[1999]);
}

TEST (LimiterGainComputer, QuietZeroAndNaNLevelsLeaveOrReturnTheGainToOne)
{
    LimiterGainComputer computer;
    computer.resetState (3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Levels up to and including 1 have the target gain 1, so a gain of 1 must stay there exactly,
    // without rounding drift. A NaN must count as silence, or it would stay in the recursive state
    // for good.
    const auto gain = computer.computeGain (makeSignal ({ { 0.5f, 1.0f, 0.9f }, { 0.0f, 0.0f, 0.0f }, { nan, nan, nan } }),
                                            plainSettings());
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (gain.getReadPointer (c)[i], 1.0f) << c << "/" << i;

    // From a reduced gain, a silent level releases upwards with the release coefficient.
    computer.gainState = { 0.5f, 0.5f, 0.5f };
    const auto release = LimiterGainComputer::makeCoefficients (plainSettings()).release;
    const auto rising = computer.computeGain (makeSignal ({ { 0.0f, 0.0f }, { 0.5f, 0.5f }, { nan, nan } }), plainSettings());
    for (int c = 0; c < 3; ++c)
    {
        // One release step towards 1 from 0.5. All three channels share this expectation because
        // silence, 0.5 and NaN all have the target 1.
        const float first = 0.5f * (1.0f - release) + release;
        EXPECT_FLOAT_EQ (rising.getReadPointer (c)[0], first);
        EXPECT_FLOAT_EQ (rising.getReadPointer (c)[1], first * (1.0f - release) + release);
    }
}

TEST (LimiterGainComputer, AutoReleaseSpeedsUpWhilePeaksStandAboveTheMean)
{
    auto settings = plainSettings();
    const auto k = LimiterGainComputer::makeCoefficients (settings);

    // Two computers, because a call changes the state; each must take its single step from the
    // same gain of 0.5.
    LimiterGainComputer plain, automatic;
    plain.resetState (1);
    automatic.resetState (1);
    plain.gainState = { 0.5f };
    automatic.gainState = { 0.5f };

    const Signal<float> level (1, 1, 0.2f);
    const float plainGain = plain.computeGain (level, settings).getReadPointer (0)[0];
    settings.autoRelease = true;
    const float autoGain = automatic.computeGain (level, settings).getReadPointer (0)[0];

    // After a reset the mean is 0.1 and the follower 1. The mean moves first, to about 0.10002,
    // and the follower's old value is then divided by it, so the release is about ten times
    // faster. The cap at 1 keeps a step from overshooting its target.
    const float mean = (1.0f - k.mean) * 0.1f + k.mean * 0.2f;
    const float fastRelease = std::min ((1.0f / mean) * k.release, 1.0f);
    EXPECT_FLOAT_EQ (plainGain, 0.5f * (1.0f - k.release) + 1.0f * k.release);
    EXPECT_FLOAT_EQ (autoGain, 0.5f * (1.0f - fastRelease) + 1.0f * fastRelease);
    EXPECT_NEAR (fastRelease / k.release, 10.0f, 0.01f);

    EXPECT_FLOAT_EQ (automatic.meanLevel[0], mean);
    // The follower falls with the same sped-up release as the gain, not with the plain one.
    EXPECT_FLOAT_EQ (automatic.peakFollower[0], 1.0f * (1.0f - fastRelease) + 0.2f * fastRelease);
    EXPECT_EQ (plain.meanLevel[0], 0.1f); // untouched without auto-release
}

TEST (LimiterGainComputer, EmptyLevelGivesEmptyGainAndKeepsTheState)
{
    LimiterGainComputer computer;
    computer.resetState (2);
    computer.gainState = { 0.25f, 0.75f };
    const auto gain = computer.computeGain (Signal<float> (2, 0), plainSettings());
    EXPECT_TRUE (gain.isEmpty());
    EXPECT_EQ (computer.gainState, (std::vector<float> { 0.25f, 0.75f }));
}

TEST (LimiterGainComputer, LinksEachChannelTowardsTheSmallestGain)
{
    const auto gain = makeSignal ({ { 1.0f, 0.2f }, { 0.5f, 0.6f } });
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        // The expected values are indexed by channel, then sample. Each gain moves by the
        // percentage towards the smallest gain at that sample: at 50, channel 0 goes from 1.0
        // halfway to 0.5, which is 0.75. Anything above 100, and NaN, must act as full linking.
        float percent;
        float expected[2][2];
    };
    const Case cases[] = {
        { 50.0f, { { 0.75f, 0.2f }, { 0.5f, 0.4f } } },
        { 100.0f, { { 0.5f, 0.2f }, { 0.5f, 0.2f } } },
        { 250.0f, { { 0.5f, 0.2f }, { 0.5f, 0.2f } } },
        { nan, { { 0.5f, 0.2f }, { 0.5f, 0.2f } } },
    };
    for (const auto& testCase : cases)
    {
        const auto linked = LimiterGainComputer::linkChannels (testCase.percent, gain);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 2; ++i)
                EXPECT_FLOAT_EQ (linked.getReadPointer (c)[i], testCase.expected[c][i]) << testCase.percent;
    }

    // At zero percent the result's storage must compare equal to the input's; the single-channel
    // test below shows that it does not at 100 percent, even though the values agree there.
    EXPECT_EQ (LimiterGainComputer::linkChannels (0.0f, gain).storage, gain.storage);
    EXPECT_EQ (gain.getReadPointer (0)[0], 1.0f); // the caller's gain is never written
}

TEST (LimiterGainComputer, LinkingOneChannelKeepsItsValues)
{
    const auto gain = makeSignal ({ { 0.3f, 0.7f, 1.0f } });
    for (float percent : { 0.0f, 37.5f, 100.0f })
    {
        const auto linked = LimiterGainComputer::linkChannels (percent, gain);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (linked.getReadPointer (0)[i], gain.getReadPointer (0)[i], 1e-7f) << percent;
    }
    EXPECT_NE (LimiterGainComputer::linkChannels (100.0f, gain).storage, gain.storage);
}

TEST (LimiterGainComputer, LinksBlocksLongerThanItsWorkingChunk)
{
    Signal<float> gain (3, 1000);
    // The channels climb at different rates and wrap at 1000, so the smallest gain changes channel
    // along the block. At sample 0 it is channel 0 with 0, at sample 200 it is channel 2 with
    // 0.034 against 0.6 and 0.817.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 1000; ++i)
            gain.getWritePointer (c)[i] = 0.001f * static_cast<float> ((i * (c + 3) + 17 * c) % 1000);

    const auto linked = LimiterGainComputer::linkChannels (30.0f, gain);
    for (int i = 0; i < 1000; ++i)
    {
        const float m = std::min ({ gain.getReadPointer (0)[i], gain.getReadPointer (1)[i], gain.getReadPointer (2)[i] });
        for (int c = 0; c < 3; ++c)
            ASSERT_FLOAT_EQ (linked.getReadPointer (c)[i], 0.7f * gain.getReadPointer (c)[i] + 0.3f * m) << c << "/" << i;
    }
}

namespace
{
/** The stage written out plainly, one channel after the other. */
std::vector<std::vector<float>> referenceGain (const std::vector<std::vector<float>>& levels, LimiterGainComputer& state,
                                               const LimiterGainComputer::Settings& settings)
{
    const auto k = LimiterGainComputer::makeCoefficients (settings);
    const float floor = vexo::audio::decibelsToGain (-196.0f);
    // Declared outside the channel loop on purpose: while a channel's ratio is not above 1, it
    // keeps the last release used, even one left by the channel before. Each call starts again
    // from the plain release.
    float g = k.release;
    std::vector<std::vector<float>> result;
    for (size_t c = 0; c < levels.size(); ++c)
    {
        result.emplace_back();
        for (float level : levels[c])
        {
            // Written so that a NaN, for which the comparison is false, also becomes the floor.
            // The floor is above zero, which keeps the mean from decaying to zero and the division
            // below defined.
            const float x = level > floor ? level : floor;
            if (settings.autoRelease)
            {
                state.meanLevel[c] = (1.0f - k.mean) * state.meanLevel[c] + k.mean * x;
                // Uses the mean already updated with this sample but the follower from the sample
                // before; swapping these steps would change the result.
                const float r = std::max (state.peakFollower[c] / state.meanLevel[c], 1.0f);
                if (r > 1.0f)
                    g = std::min (r * k.release, 1.0f);
                const float p = state.peakFollower[c];
                state.peakFollower[c] = x > p ? p * (1.0f - k.attack) + x * k.attack : p * (1.0f - g) + x * g;
            }
            const float t = 1.0f / std::max (1.0f, x);
            float& s = state.gainState[c];
            s = s > t ? s * (1.0f - k.attack) + t * k.attack : s * (1.0f - g) + t * g;
            result.back().push_back (s);
        }
    }
    return result;
}
} // namespace

TEST (LimiterGainComputer, MatchesThePlainChannelByChannelStage)
{
    // Six channels; the second starts with its follower below its mean, so the release carried
    // over from the channel before decides its first samples, and the ones after it are more than
    // the stage runs side by side at once.
    std::vector<std::vector<float>> levels (6);
    uint32_t seed = 1;
    for (auto& channel : levels)
        for (int i = 0; i < 700; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            // The shifted 24-bit value divided by 2^23 lies in [0, 2), so levels fall on both
            // sides of full scale, with a peak of 6 every 97 samples.
            channel.push_back (i % 97 == 0 ? 6.0f : static_cast<float> (seed >> 8) / 8388608.0f);
        }
    // Replaces the peak of 6 that the loop put here. That peak would lift the follower above the
    // mean of about 0.1 in one attack step, and the carried-over release would no longer matter.
    levels[1][0] = 0.0f;

    for (bool automatic : { true, false })
    {
        auto settings = plainSettings();
        settings.autoRelease = automatic;
        settings.releaseMs = 40.0f;
        LimiterGainComputer computer, reference;
        computer.resetState (6);
        computer.gainState = { 0.4f, 0.7f, 0.2f, 0.9f, 0.5f, 0.3f };
        computer.peakFollower[1] = 0.01f;
        // Copied after the state is set up, so both start from identical values.
        reference = computer;

        // The stage may fuse multiply-adds and forms the follower's steps and its ratio to the mean
        // in another order, which changes the last bit of a step now and then; a slow one-pole
        // carries such a bit for many samples, so the differences add up to a few millionths.
        const float tolerance = 1e-5f;
        const auto expectNear = [tolerance] (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
        {
            // On a mismatch this leaves only the lambda, before the loop can index past the
            // shorter vector.
            ASSERT_EQ (actual.size(), expected.size()) << what;
            float largest = 0.0f;
            for (size_t i = 0; i < actual.size(); ++i)
                largest = std::max (largest, std::fabs (actual[i] - expected[i]));
            EXPECT_LE (largest, tolerance) << what;
        };
        // The second block starts from the state the first one left, so an error in what is stored
        // shows up in the gains as well.
        for (int block = 0; block < 2; ++block)
        {
            const auto expected = referenceGain (levels, reference, settings);
            const auto gain = computer.computeGain (makeSignal (levels), settings);
            for (int c = 0; c < 6; ++c)
                expectNear (vexo::audio::test::samplesOf (gain, c), expected[static_cast<size_t> (c)], automatic ? "auto" : "plain");
        }
        expectNear (computer.gainState, reference.gainState, "gain state");
        expectNear (computer.peakFollower, reference.peakFollower, "follower");
        expectNear (computer.meanLevel, reference.meanLevel, "mean level");
    }
}

TEST (LimiterGainComputer, ChangedTimesApplyFromTheNextCall)
{
    const Signal<float> level (1, 64, 3.0f);
    // Down with the attack, then up with the release.
    std::vector<float> downThenUp (64, 4.0f);
    std::fill (downThenUp.begin() + 32, downThenUp.end(), 0.5f);
    for (auto change : { &LimiterGainComputer::Settings::attackMs, &LimiterGainComputer::Settings::releaseMs })
    {
        auto settings = plainSettings();
        LimiterGainComputer computer;
        computer.resetState (1);
        // Run with the old times for its effect on the state: the gain is left part-way down
        // towards 1/3, and the reference is copied from there once the setting has changed.
        computer.computeGain (level, settings);

        settings.*change *= 7.0f;
        LimiterGainComputer reference = computer;
        const auto expected = referenceGain ({ downThenUp }, reference, settings);
        const auto changed = computer.computeGain (makeSignal ({ downThenUp }), settings);
        const auto actual = vexo::audio::test::samplesOf (changed, 0);
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_NEAR (actual[i], expected[0][i], 1e-6f) << i;
    }
}
