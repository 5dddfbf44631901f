/*
 * Drives the limiter as a host would: parameters are set, a layout is prepared, blocks are
 * processed or bypassed, and the returned samples, the reported latency and the inner gain state
 * are compared with worked-out numbers. Many tests start from a limiter prepared at 48 kHz and
 * feed it constants or seeded noise, so the signal is the same on each run. At factor 1 the output
 * lines up with the input after the look-ahead, 360 samples by default. At higher factors the
 * converters hold samples back as well, and the checks turn to lengths and bounds.
 */
#include "engine/dsp/Limiter.h"
#include "engine/dsp/NumericHelpers.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vexo::audio;

namespace
{
ChannelLayout makeLayout (int numChannels, double sampleRate)
{
    ChannelLayout layout;
    layout.setNumChannels (numChannels);
    layout.sampleRate = sampleRate;
    return layout;
}

/** A limiter prepared at 48 kHz with the given oversampling factor. */
class PreparedLimiter : public Limiter
{
public:
    explicit PreparedLimiter (int factor, int numChannels = 2)
    {
        // The factor is set before prepare so that the first setup is already built for it; set
        // later, it would wait for the next block. EXPECT is used because the fatal ASSERT macros
        // return from the function and cannot stand in a constructor.
        setParameterValue (oversamplingIndex, static_cast<float> (factor), nullptr, false);
        EXPECT_TRUE (prepare (makeLayout (numChannels, 48000.0), makeLayout (numChannels, 48000.0)));
    }
};

/** Deterministic noise in [-amplitude, amplitude]. */
Signal<float> makeNoise (int numChannels, int numSamples, float amplitude, uint32_t& seed)
{
    Signal<float> signal (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            // Unsigned arithmetic wraps, and the advanced seed goes back to the caller, so the
            // next channel and the next block continue the sequence instead of repeating it. The
            // 24 bits left after the shift fit a float exactly: 0 gives -amplitude and 16777215
            // gives just under +amplitude.
            seed = seed * 1664525u + 1013904223u;
            signal.getWritePointer (c)[i] = amplitude * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
        }
    return signal;
}

bool allFinite (const Signal<float>& signal)
{
    for (int c = 0; c < signal.numChannels; ++c)
        for (int i = 0; i < signal.numSamples; ++i)
            if (! std::isfinite (signal.getReadPointer (c)[i]))
                return false;
    return true;
}

// Several writers share one log, which shows the order of calls across them. Copying a Signal
// shares its storage, so a block kept here also reveals whether the limiter later writes into
// memory that a listener still holds. The log is held by reference and must outlive the writer.
struct RecordingWriter : BaseAudioWriter
{
    RecordingWriter (std::vector<std::string>& sharedLog, std::string writerName)
        : log (sharedLog), name (std::move (writerName))
    {
    }

    int write (const Signal<float>& block) override
    {
        log.push_back (name);
        lengths.push_back (block.numSamples);
        blocks.push_back (block);
        return block.numSamples;
    }

    std::vector<std::string>& log;
    std::string name;
    std::vector<int> lengths;
    std::vector<Signal<float>> blocks;
};
} // namespace

TEST (Limiter, DescribesItsNineParameters)
{
    struct Expected
    {
        const char* name;
        const char* unit;
        float min, max, defaultValue;
        int precision;
        bool discrete, automatable;
    };
    // The position of a row is the parameter index, so a parameter that moves to another index
    // fails here even if its description is unchanged.
    const Expected table[] = {
        { "Input level", "dB", 0, 32, 0, 2, false, true },
        { "Output level", "dB", -32, 0, -1, 2, false, true },
        { "Attack time", "ms", 0.01f, 500, 2, 2, false, true },
        { "Release time", "ms", 1, 5000, 1000, 2, false, true },
        { "Look-ahead time", "ms", 0, 30, 7.5f, 2, false, false },
        { "Peak channel linking", "%", 0, 100, 50, 1, false, true },
        { "Compressor channel linking", "%", 0, 100, 100, 1, false, true },
        { "Oversampling", "", 1, 4, 4, 0, true, true },
        { "Auto-Release", "", 0, 1, 1, 0, true, true },
    };

    Limiter limiter;
    ASSERT_EQ (limiter.getNumParameters(), 9);
    EXPECT_EQ (limiter.getName(), "Zentil");
    for (int index = 0; index < 9; ++index)
    {
        const auto& expected = table[index];
        const auto info = limiter.getParameterInfo (index);
        EXPECT_EQ (info.name, expected.name);
        EXPECT_EQ (info.unit, expected.unit) << expected.name;
        EXPECT_EQ (info.min, expected.min) << expected.name;
        EXPECT_EQ (info.max, expected.max) << expected.name;
        EXPECT_EQ (info.defaultValue, expected.defaultValue) << expected.name;
        // A new limiter must already hold the default value it advertises, before any setter or
        // prepare has run.
        EXPECT_EQ (limiter.getParameterValue (index), expected.defaultValue) << expected.name;
        EXPECT_EQ (info.precision, expected.precision) << expected.name;
        EXPECT_EQ (info.scaleType, 0) << expected.name;
        EXPECT_EQ (info.isDiscrete, expected.discrete) << expected.name;
        EXPECT_EQ (info.isAutomatable, expected.automatable) << expected.name;
    }
    EXPECT_EQ (limiter.getParameterText (8, 1.0f), "On");
}

TEST (Limiter, LookAheadAndLatencyFollowTheOversamplingFactor)
{
    struct Case
    {
        int factor;
        float lookAheadMs;
        // lookAheadLength counts samples at the oversampled rate and lookAheadLatency the same
        // time in input samples, so 1440 at factor 4 is reported as 1440 / 4 = 360.
        int lookAheadLength, filterLatency, lookAheadLatency;
        double sampleRate = 48000.0;
    };
    // 7.5 ms at 48 kHz is 360 samples, times the factor when oversampled. A setting of 0 ms still
    // leaves 3 input samples, hence 6 at factor 2. The filter figure is the sum of the two
    // converters' own figures, 37 for the way up and 73 or 145 for the way down, and 0 at factor
    // 1.
    const Case cases[] = {
        { 1, 7.5f, 360, 0, 360 },
        { 2, 7.5f, 720, 37 + 73, 360 },
        { 4, 7.5f, 1440, 37 + 145, 360 },
        { 2, 0.0f, 6, 37 + 73, 3 },
        { 1, 0.0f, 3, 0, 3 },
        { 4, 30.0f, 5760, 37 + 145, 1440 },
        { 1, 7.5f, 331, 0, 331, 44100.0 }, // 330.75 samples
        { 1, 0.25f, 4, 0, 4, 18000.0 }, // 4.5 samples: a tie goes to the even neighbour
    };
    for (const auto& testCase : cases)
    {
        Limiter limiter;
        limiter.setParameterValue (Limiter::oversamplingIndex, static_cast<float> (testCase.factor), nullptr, false);
        limiter.setParameterValue (Limiter::lookAheadTimeIndex, testCase.lookAheadMs, nullptr, false);
        const auto layout = makeLayout (2, testCase.sampleRate);
        ASSERT_TRUE (limiter.prepare (layout, layout));
        EXPECT_EQ (limiter.getLookAheadLength(), testCase.lookAheadLength) << testCase.factor;
        EXPECT_EQ (limiter.getOperatingRate(), testCase.sampleRate * testCase.factor);
        const auto latency = limiter.getLatencyInfo();
        EXPECT_EQ (latency.filterLatency, testCase.filterLatency) << testCase.factor;
        EXPECT_EQ (latency.lookAheadLatency, testCase.lookAheadLatency) << testCase.factor;
        // The way down undoes the way up, so the output rate equals the input rate whatever the
        // factor.
        EXPECT_EQ (latency.rateRatio, 1.0);
    }

    // The default settings make the host see 542 samples at 48 kHz.
    PreparedLimiter limiter (4);
    // 37 + 145 for the converters plus 360 for the look-ahead.
    const auto latency = limiter.getLatencyInfo();
    EXPECT_EQ (latency.filterLatency + latency.lookAheadLatency, 542);
}

TEST (Limiter, ParameterChangesTakeEffectAtTheNextBlock)
{
    PreparedLimiter limiter (4);
    // The setters leave the running state alone: the working look-ahead stays at 7.5 ms times 192
    // samples per ms = 1440 until a block arrives.
    limiter.setParameterValue (Limiter::oversamplingIndex, 1.0f, nullptr, false);
    limiter.setParameterValue (Limiter::lookAheadTimeIndex, 5.0f, nullptr, false);
    EXPECT_EQ (limiter.getLookAheadLength(), 1440);
    EXPECT_EQ (limiter.getLatencyInfo().filterLatency, 0); // the factor as set, before the next block

    // The pending changes are applied before the block is processed: 5 ms at 48 samples per ms
    // gives 240, and at factor 1 no samples are held back, so 512 go in and 512 come out.
    const auto output = limiter.process (Signal<float> (2, 512, 0.1f), false);
    EXPECT_EQ (output.numSamples, 512);
    EXPECT_EQ (limiter.getLookAheadLength(), 240);
    EXPECT_EQ (limiter.getLatencyInfo().filterLatency, 0);
    EXPECT_EQ (limiter.getLatencyInfo().lookAheadLatency, 240);
}

TEST (Limiter, RefusesDifferentInputAndOutputRates)
{
    Limiter limiter;
    EXPECT_FALSE (limiter.prepare (makeLayout (2, 44100.0), makeLayout (2, 48000.0)));
    // The layout is stored even when the rates are refused, so a filled inputLayout does not prove
    // that the limiter is ready; the look-ahead length of 0 shows that nothing was built.
    EXPECT_EQ (limiter.inputLayout.sampleRate, 44100.0);
    EXPECT_EQ (limiter.getLookAheadLength(), 0);

    // Nothing prepared: a clear, silent result rather than a crash.
    const auto output = limiter.process (Signal<float> (2, 64, 0.5f), false);
    ASSERT_EQ (output.numSamples, 64);
    EXPECT_EQ (output.getReadPointer (1)[63], 0.0f);

    // A failed prepare after a good one keeps the filters but no longer processes a mono block
    // with the stereo state.
    PreparedLimiter stereo (4);
    EXPECT_FALSE (stereo.prepare (makeLayout (1, 48000.0), makeLayout (1, 44100.0)));
    EXPECT_EQ (stereo.getLookAheadLength(), 1440);
    const auto mono = stereo.process (Signal<float> (1, 512, 0.5f), false);
    ASSERT_EQ (mono.numSamples, 512);
    EXPECT_EQ (mono.getReadPointer (0)[511], 0.0f);
}

TEST (Limiter, BypassDelaysTheInputByTheLookAhead)
{
    PreparedLimiter limiter (1);
    // Both levels are far from 0 dB and the noise reaches 3, so if bypass applied either gain or
    // any limiting, the exact comparison below would fail.
    limiter.setParameterValue (Limiter::inputLevelIndex, 12.0f, nullptr, false);
    limiter.setParameterValue (Limiter::outputLevelIndex, -6.0f, nullptr, false);

    uint32_t seed = 7;
    std::vector<float> sent[2], received[2];
    for (int block = 0; block < 6; ++block)
    {
        const auto input = makeNoise (2, 300, 3.0f, seed);
        const auto output = limiter.process (input, true);
        ASSERT_EQ (output.numSamples, 300);
        for (int c = 0; c < 2; ++c)
        {
            sent[c].insert (sent[c].end(), input.getReadPointer (c), input.getReadPointer (c) + 300);
            received[c].insert (received[c].end(), output.getReadPointer (c), output.getReadPointer (c) + 300);
        }
    }
    // The delay of 360 is longer than one block of 300, so the check runs over the joined stream:
    // received sample 360, which lies in the second block, must equal sent sample 0. Before it the
    // delay line yields zeros.
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < received[c].size(); ++i)
            ASSERT_EQ (received[c][i], i < 360 ? 0.0f : sent[c][i - 360]) << c << "/" << i;
}

TEST (Limiter, QuietAudioPassesDelayedWithOnlyTheOutputGain)
{
    PreparedLimiter limiter (1);
    uint32_t seed = 3;
    std::vector<float> sent, received;
    for (int block = 0; block < 4; ++block)
    {
        const auto input = makeNoise (2, 512, 0.5f, seed);
        const auto output = limiter.process (input, false);
        sent.insert (sent.end(), input.getReadPointer (1), input.getReadPointer (1) + 512);
        received.insert (received.end(), output.getReadPointer (1), output.getReadPointer (1) + 512);
    }
    // Noise at 0.5 needs no reduction, so the one change in level is the default output level of
    // -1 dB, a factor of about 0.891.
    const float outputGain = decibelsToGain (-1.0f);
    for (size_t i = 0; i < received.size(); ++i)
        ASSERT_FLOAT_EQ (received[i], i < 360 ? 0.0f : sent[i - 360] * outputGain) << i;
}

TEST (Limiter, NoSampleExceedsTheOutputLevelWithoutOversampling)
{
    struct Setting
    {
        float inputDb, outputDb, attackMs, releaseMs, lookAheadMs, peakLink, compressorLink;
        bool autoRelease;
    };
    // The rows go to opposite ends of the ranges: the fastest attack and release with no
    // look-ahead and unlinked channels, the slowest ones with the longest look-ahead, and an
    // output level of -32 dB.
    const Setting settings[] = {
        { 0, -1, 2, 1000, 7.5f, 50, 100, true },
        { 32, -3, 0.01f, 1, 0, 0, 0, false },
        { 12, -0.1f, 500, 5000, 30, 100, 0, true },
        { 20, -32, 50, 10, 1, 25, 75, false },
    };
    for (const auto& setting : settings)
    {
        Limiter limiter;
        const float values[] = { setting.inputDb, setting.outputDb, setting.attackMs, setting.releaseMs,
                                 setting.lookAheadMs, setting.peakLink, setting.compressorLink, 1.0f,
                                 setting.autoRelease ? 1.0f : 0.0f };
        // The values stand in parameter index order, with the oversampling factor of 1 at index 7.
        // They are set before prepare, so the first block already runs with them.
        for (int index = 0; index < 9; ++index)
            limiter.setParameterValue (index, values[index], nullptr, false);
        ASSERT_TRUE (limiter.prepare (makeLayout (2, 48000.0), makeLayout (2, 48000.0)));

        const float ceiling = decibelsToGain (setting.outputDb);
        uint32_t seed = 11;
        float peak = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            // Noise with spikes up to +40 dB and a DC step, in odd block sizes.
            auto input = makeNoise (2, 137 + 61 * (block % 5), block % 3 == 0 ? 100.0f : 0.8f, seed);
            // The spike moves on by one sample per block and alternates between the channels:
            // sample 0 of channel 0, then sample 1 of channel 1. It is negative in each fourth
            // block, so peaks of both signs have to be caught.
            input.getWritePointer (block % 2)[block % input.numSamples] = block % 4 == 0 ? -1e6f : 1e6f;
            const auto output = limiter.process (input, false);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < output.numSamples; ++i)
                    peak = std::max (peak, std::abs (output.getReadPointer (c)[i]));
        }
        // There is no tolerance here, because at factor 1 no down-conversion follows the limiting
        // that could raise a peak again.
        EXPECT_LE (peak, ceiling) << setting.outputDb;
        // A gain stuck near zero after a spike would pass the ceiling check with ease; the lower
        // bound catches it.
        EXPECT_GT (peak, 0.25f * ceiling) << "limited to near silence at " << setting.outputDb;
    }
}

TEST (Limiter, HostileSamplesNeverReachTheOutputOrTheGainState)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (int factor : { 1, 4 })
    {
        for (bool bypassFirst : { false, true })
        {
            PreparedLimiter limiter (factor);
            // 32 dB is a factor of about 39.8, so the largest float, finite as it arrives,
            // overflows once this gain is applied.
            limiter.setParameterValue (Limiter::inputLevelIndex, 32.0f, nullptr, false);
            uint32_t seed = 5;

            // NaN, infinities and a value that overflows with the input gain, in both channels.
            auto hostile = makeNoise (2, 512, 0.5f, seed);
            hostile.getWritePointer (0)[10] = nan;
            hostile.getWritePointer (1)[11] = infinity;
            hostile.getWritePointer (0)[300] = -infinity;
            hostile.getWritePointer (1)[511] = std::numeric_limits<float>::max();
            const auto first = limiter.process (hostile, bypassFirst);
            // Bypass hands samples on as they came, so the first block has to be finite only if it
            // was processed.
            EXPECT_TRUE (bypassFirst || allFinite (first)) << factor;

            // The look-ahead and the converters pass; every later block is sound.
            for (int block = 0; block < 8; ++block)
            {
                // After a bypassed first block at factor 1, the delay still holds input samples
                // 152 to 511. The -infinity at 300 and the largest float at 511 therefore leave
                // during the first round of this loop, and must leave as finite values.
                const auto output = limiter.process (makeNoise (2, 512, 0.5f, seed), false);
                EXPECT_TRUE (allFinite (output)) << factor << " block " << block;
                for (int c = 0; c < 2; ++c)
                    EXPECT_LE (std::abs (output.getReadPointer (c)[output.numSamples - 1]), 1.0f);
            }
            for (int c = 0; c < 2; ++c)
            {
                const float gain = limiter.getGainComputer().gainState[static_cast<size_t> (c)];
                // A NaN fails both comparisons, so this range check rejects it too.
                EXPECT_TRUE (gain > 0.0f && gain <= 1.0f) << factor << " gain " << gain;
                EXPECT_TRUE (std::isfinite (limiter.getGainComputer().meanLevel[static_cast<size_t> (c)]));
                EXPECT_TRUE (std::isfinite (limiter.getGainComputer().peakFollower[static_cast<size_t> (c)]));
            }

            // And the limiter still limits: loud audio comes out near the ceiling, not silent.
            float peak = 0.0f;
            for (int block = 0; block < 4; ++block)
            {
                const auto output = limiter.process (makeNoise (2, 512, 0.5f, seed), false);
                for (int i = 0; i < output.numSamples; ++i)
                    peak = std::max (peak, std::abs (output.getReadPointer (0)[i]));
            }
            // Noise at 0.5 times 39.8 reaches about 20, far over the ceiling, so a peak of 0.5 or
            // less would mean that the gain never recovered.
            EXPECT_GT (peak, 0.5f) << factor;
        }
    }
}

TEST (Limiter, BypassPassesHostileSamplesButKeepsTheLevelPathSound)
{
    PreparedLimiter limiter (1);
    Signal<float> input (2, 512, 0.25f);
    input.getWritePointer (0)[5] = std::numeric_limits<float>::quiet_NaN();
    const auto delayed = limiter.process (input, true);
    // Input sample 5 leaves at 365, after the 360 samples of look-ahead, still as NaN. The next
    // sample must be exactly 0.25, which shows that the bad value does not spread to its
    // neighbour.
    EXPECT_TRUE (std::isnan (delayed.getReadPointer (0)[5 + 360]));
    EXPECT_EQ (delayed.getReadPointer (0)[6 + 360], 0.25f);
    // A level of 0.25 needs no reduction, and a NaN that had entered the gain state would fail
    // this equality.
    EXPECT_EQ (limiter.getGainComputer().gainState[0], 1.0f);
}

TEST (Limiter, WritersHearEveryBlockInRegistrationOrder)
{
    PreparedLimiter limiter (1);
    std::vector<std::string> log;
    RecordingWriter a (log, "A"), b (log, "B"), gain (log, "gain");
    limiter.addOutputWriter (&a);
    limiter.addOutputWriter (&b);
    // A writer registered twice is called twice per block, at both of its places in the order. The
    // single removal further down takes out both entries.
    limiter.addOutputWriter (&a);
    limiter.addGainWriter (&gain);

    const auto output = limiter.process (Signal<float> (2, 256, 2.0f), false);
    EXPECT_EQ (log, (std::vector<std::string> { "A", "B", "A", "gain" }));
    EXPECT_EQ (a.blocks.front().storage, output.storage); // the block itself, no copy
    const auto& gainBlock = gain.blocks.front();
    ASSERT_EQ (gainBlock.numSamples, 256);
    // The input level is at its default of 0 dB, so the reported gain is pure reduction and stays
    // within 1; a raised input level would show up in this signal as well.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (gainBlock.getReadPointer (0)[i] > 0.0f && gainBlock.getReadPointer (0)[i] <= 1.0f);

    // The block a writer keeps never changes under it.
    const float kept = a.blocks.front().getReadPointer (0)[255];
    limiter.process (Signal<float> (2, 256, 0.1f), false);
    EXPECT_EQ (a.blocks.front().getReadPointer (0)[255], kept);

    log.clear();
    limiter.removeOutputWriter (&a);
    // Writers are called for bypassed blocks too.
    limiter.process (Signal<float> (2, 256, 0.1f), true);
    EXPECT_EQ (log, (std::vector<std::string> { "B", "gain" }));

    limiter.removeGainWriter (&gain);
    limiter.removeOutputWriter (&b);
    log.clear();
    limiter.process (Signal<float> (2, 256, 0.1f), false);
    EXPECT_TRUE (log.empty());
}

TEST (Limiter, OversampledWritersReceiveInputRateBlocks)
{
    for (int factor : { 2, 4 })
    {
        PreparedLimiter limiter (factor);
        std::vector<std::string> log;
        RecordingWriter output (log, "output"), gain (log, "gain");
        limiter.addOutputWriter (&output);
        limiter.addGainWriter (&gain);

        for (int block = 0; block < 5; ++block)
            limiter.process (Signal<float> (2, 512, 0.5f), false);

        // The up-converter holds back 37 input samples once, so the first block has 512 - 37 = 475
        // and later ones are full. The lengths are the same for both factors because they count
        // input-rate samples: at factor 4, 1900 oversampled samples make 1900 / 4 = 475.
        EXPECT_EQ (output.lengths, (std::vector<int> { 475, 512, 512, 512, 512 })) << factor;
        EXPECT_EQ (gain.lengths, output.lengths) << factor;
        EXPECT_EQ (output.blocks.front().numChannels, 2);
    }
}

TEST (Limiter, ResetStartsFromTheLookAheadOfSilence)
{
    PreparedLimiter limiter (1, 1);
    limiter.process (Signal<float> (1, 512, 0.5f), false);
    limiter.reset();
    const auto output = limiter.process (Signal<float> (1, 400, 0.5f), false);
    // Without the reset, these positions would carry the 0.5 signal still waiting in the
    // look-ahead from the first block.
    for (int i = 0; i < 360; ++i)
        ASSERT_EQ (output.getReadPointer (0)[i], 0.0f) << i;
    EXPECT_FLOAT_EQ (output.getReadPointer (0)[360], 0.5f * decibelsToGain (-1.0f));
}

TEST (Limiter, ReusesItsOutputStorageAcrossEqualBlocks)
{
    PreparedLimiter limiter (1);
    const float* previous = nullptr;
    for (int block = 0; block < 4; ++block)
    {
        // The returned Signal is a temporary that dies with this statement, so no caller holds the
        // storage when the next block comes and the limiter can use it again. The pointer is only
        // compared, never read through.
        const float* data = limiter.process (Signal<float> (2, 512, 0.5f), false).getReadPointer (0);
        EXPECT_TRUE (previous == nullptr || data == previous) << block;
        previous = data;
    }
}

namespace
{
/** Keeps the last block it was handed, as a meter does, and counts kept blocks that changed afterwards. */
struct KeepingWriter : BaseAudioWriter
{
    int write (const Signal<float>& block) override
    {
        // Adding unchanged samples in the same order gives the same double, so an exact comparison
        // is right for the finite signals used here. Before the first call nothing is kept and
        // there is no sum to compare.
        if (! kept.isEmpty() && sumOf (kept) != keptSum)
            ++changedUnderneath;
        // The assignment lets go of the earlier block and shares the storage of the new one, so
        // one block stays held between calls.
        kept = block;
        keptSum = sumOf (block);
        ++blocksSeen;
        return block.numSamples;
    }

    static double sumOf (const Signal<float>& block)
    {
        double sum = 0.0;
        for (int c = 0; c < block.numChannels; ++c)
            for (int i = 0; i < block.numSamples; ++i)
                sum += block.getReadPointer (c)[i];
        return sum;
    }

    Signal<float> kept;
    double keptSum = 0.0;
    int changedUnderneath = 0;
    int blocksSeen = 0;
};
} // namespace

// The audio thread must not wait on the heap: once a stream of equal blocks has settled, a block
// allocates nothing, oversampled or not, bypassed now and then or not, also with an output and a gain
// writer that keep their last block; and no kept block changes under its writer.
TEST (Limiter, SettledStreamOfEqualBlocksDoesNotAllocate)
{
    if (! vexo::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "heap calls are not counted in sanitizer builds";

    for (bool withWriters : { false, true })
        for (int factor : { 1, 2, 4 })
        {
            PreparedLimiter limiter (factor);
            KeepingWriter output, gain;
            if (withWriters)
            {
                limiter.addOutputWriter (&output);
                limiter.addGainWriter (&gain);
            }
            uint32_t seed = 5;
            const auto input = makeNoise (2, 512, 4.0f, seed);
            // Blocks 7, 15, 23, 31 and 39 are bypassed, so both the settling round and the counted
            // round switch in and out of bypass five times.
            const auto bypassed = [] (int block) { return block % 8 == 7; };
            for (int block = 0; block < 40; ++block)
                limiter.process (input, bypassed (block));

            long heapCalls = 0;
            for (int block = 0; block < 40; ++block)
            {
                // A new result for each block means that no earlier one is held when process runs.
                // Being declared outside the counted scope, it is released only after the count
                // has been read.
                Signal<float> result;
                {
                    vexo::test::ScopedAllocationCounter counter;
                    result = limiter.process (input, bypassed (block));
                    heapCalls += counter.heapCalls();
                }
            }
            EXPECT_EQ (heapCalls, 0) << "F = " << factor << ", writers " << withWriters;
            if (withWriters)
            {
                // 40 settling blocks and 40 counted ones, the bypassed blocks included.
                EXPECT_EQ (output.blocksSeen, 80) << "F = " << factor;
                EXPECT_EQ (gain.blocksSeen, 80) << "F = " << factor;
                EXPECT_EQ (output.changedUnderneath + gain.changedUnderneath, 0) << "F = " << factor;
                // The writers are declared after the limiter and so are destroyed before it;
                // removing them here leaves it no pointer to a dead object.
                limiter.removeOutputWriter (&output);
                limiter.removeGainWriter (&gain);
            }
        }
}

TEST (Limiter, OversampledStreamSurvivesAnyBlockSize)
{
    PreparedLimiter limiter (4);
    uint32_t seed = 9;
    int sent = 0, received = 0;
    for (int size : { 1, 3, 64, 1000, 4096, 17, 512, 2 })
    {
        const auto output = limiter.process (makeNoise (2, size, 4.0f, seed), false);
        EXPECT_TRUE (allFinite (output)) << size;
        // The loops use the output's own counts, because the smallest blocks may yield nothing
        // while the converters fill.
        for (int c = 0; c < output.numChannels; ++c)
            for (int i = 0; i < output.numSamples; ++i)
                ASSERT_LE (std::abs (output.getReadPointer (c)[i]), 1.0f) << size;
        sent += size;
        received += output.numSamples;
    }
    // All but what the two converters hold back comes out: about half of each one's filter, 37
    // samples at the input rate and 145 at the oversampled rate.
    EXPECT_NEAR (received, sent - 37 - 145 / 4, 3);
}

TEST (Limiter, PreparesAgainForAnotherLayout)
{
    PreparedLimiter limiter (2);
    limiter.process (Signal<float> (2, 512, 3.0f), false);

    ASSERT_TRUE (limiter.prepare (makeLayout (1, 96000.0), makeLayout (1, 96000.0)));
    // 7.5 ms at 96 kHz is 720 samples, doubled by the factor of 2, which survives the new prepare.
    EXPECT_EQ (limiter.getLookAheadLength(), 2 * 720);
    // The gain state must have one entry for the one new channel, back at 1 even though the loud
    // stereo block came before.
    EXPECT_EQ (limiter.getGainComputer().gainState, std::vector<float> { 1.0f });
    const auto output = limiter.process (Signal<float> (1, 512, 3.0f), false);
    EXPECT_EQ (output.numChannels, 1);
    EXPECT_TRUE (allFinite (output));

    // A block of the old channel count no longer fits: silence, not a crash.
    const auto mismatched = limiter.process (Signal<float> (2, 512, 3.0f), false);
    EXPECT_EQ (mismatched.numChannels, 2);
    EXPECT_EQ (mismatched.getReadPointer (1)[0], 0.0f);
}

TEST (Limiter, SmoothedGainStartsFromTheCurrentGainAfterALookAheadChange)
{
    PreparedLimiter limiter (1);
    std::vector<std::string> log;
    RecordingWriter gain (log, "gain");
    limiter.addGainWriter (&gain);

    // A steady level of 4 settles the gain near 1/4.
    for (int block = 0; block < 40; ++block)
        limiter.process (Signal<float> (2, 512, 4.0f), false);
    const float settled = gain.blocks.back().getReadPointer (0)[511];
    // The gain brings a level of 4 down to 4 * 0.25 = 1. The output level of -1 dB is not part of
    // the reported gain, which would otherwise settle near 0.223.
    EXPECT_NEAR (settled, 0.25f, 0.01f);

    limiter.setParameterValue (Limiter::lookAheadTimeIndex, 3.0f, nullptr, false);
    limiter.process (Signal<float> (2, 512, 4.0f), false);
    EXPECT_EQ (limiter.getLookAheadLength(), 144);
    // This reference points into the writer's vector and holds only until the next block is
    // pushed, which may move the elements.
    const auto& after = gain.blocks.back();
    // The shorter look-ahead restarts the smoothing over 144 samples. If it began at 1 instead of
    // the settled gain, the first samples would pass at up to four times the intended level.
    for (int i = 0; i < after.numSamples; ++i)
        ASSERT_NEAR (after.getReadPointer (0)[i], settled, 0.01f) << i;

    // After a reset the smoothed gain starts from the input gain instead.
    limiter.setParameterValue (Limiter::inputLevelIndex, 6.0f, nullptr, false);
    limiter.reset();
    limiter.process (Signal<float> (2, 512, 0.0f), false);
    // Silence needs no reduction, so the block starts at the input gain alone, about 1.995, and
    // not at the old 0.25.
    EXPECT_NEAR (gain.blocks.back().getReadPointer (1)[0], decibelsToGain (6.0f), 1e-4f);
    limiter.removeGainWriter (&gain);
}

TEST (Limiter, WritersComeAndGoWhileAudioRuns)
{
    PreparedLimiter limiter (2);
    struct CountingWriter : BaseAudioWriter
    {
        int write (const Signal<float>& block) override
        {
            ++blocks;
            return block.numSamples;
        }
        // The audio thread increments this count, so it is atomic and can also be read from the
        // test's thread.
        std::atomic<int> blocks { 0 };
    } output, gain;

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        uint32_t seed = 1;
        while (running)
            limiter.process (makeNoise (2, 256, 2.0f, seed), false);
    });
    for (int i = 0; i < 2000; ++i)
    {
        limiter.addOutputWriter (&output);
        limiter.addGainWriter (&gain);
        // Yielding gives the audio thread a chance to run while both writers are registered, so
        // that additions and removals meet a process call in progress.
        std::this_thread::yield();
        limiter.removeGainWriter (&gain);
        limiter.removeOutputWriter (&output);
    }
    running = false;
    audio.join();

    // Once removed, a writer hears nothing more.
    const int heard = output.blocks;
    limiter.process (Signal<float> (2, 256, 0.5f), false);
    EXPECT_EQ (output.blocks, heard);
}
