#include "engine/dsp/SampleRateConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using vexo::audio::ChannelLayout;
using vexo::audio::SampleRateConversion;
using vexo::audio::Signal;

ChannelLayout layout (int channels, double rate)
{
    ChannelLayout result;
    result.setNumChannels (channels);
    result.sampleRate = rate;
    return result;
}

struct Converter
{
    Converter (double inputRate, double outputRate, int factor, int channels = 1)
    {
        converter.setParameterValue (SampleRateConversion::upSamplingFactorIndex, float (factor), nullptr, false);
        EXPECT_TRUE (converter.prepare (layout (channels, inputRate), layout (channels, outputRate)));
    }

    /** Runs x (one channel per vector) through in blocks of the given sizes (cycled); the
        concatenated output. */
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& x, const std::vector<int>& blockSizes,
                                         bool bypassed = false)
    {
        std::vector<std::vector<float>> y (x.size());
        const int length = int (x.front().size());
        int position = 0;
        for (size_t b = 0; position < length; ++b)
        {
            const int n = std::min (blockSizes[b % blockSizes.size()], length - position);
            Signal<float> block (int (x.size()), n);
            for (size_t c = 0; c < x.size(); ++c)
                std::copy_n (x[c].begin() + position, n, block.getWritePointer (int (c)));
            const Signal<float> out = converter.process (block, bypassed);
            for (int c = 0; c < out.numChannels; ++c)
                y[size_t (c)].insert (y[size_t (c)].end(), out.getReadPointer (c), out.getReadPointer (c) + out.numSamples);
            position += n;
        }
        return y;
    }

    SampleRateConversion converter;
};

std::vector<float> sine (int length, double cyclesPerSample)
{
    std::vector<float> x (size_t (length), 0.0f);
    for (int i = 0; i < length; ++i)
        x[size_t (i)] = float (std::sin (2.0 * M_PI * cyclesPerSample * i));
    return x;
}

std::vector<std::vector<float>> randomChannels (int channels, int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<std::vector<float>> x (size_t (channels), std::vector<float> (size_t (length), 0.0f));
    for (auto& channel : x)
        for (auto& sample : channel)
            sample = uniform (random);
    return x;
}

double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += double (x[i]) * x[i];
    return std::sqrt (sum / double (x.size() - from));
}
} // namespace

TEST (SampleRateConversion, FourTimesUpHasKnownLatencyAndBlockLengths)
{
    Converter up (48000.0, 192000.0, 4);
    EXPECT_EQ (up.converter.filterLength, 72);
    const auto latency = up.converter.getLatencyInfo();
    EXPECT_EQ (latency.filterLatency, 37);
    EXPECT_EQ (latency.lookAheadLatency, 0);
    EXPECT_DOUBLE_EQ (latency.rateRatio, 4.0);
    EXPECT_EQ (up.converter.zeroPhase, 0);

    EXPECT_EQ (up.converter.process (Signal<float> (1, 512, 0.5f), false).numSamples, 1900);
    for (int block = 0; block < 3; ++block)
        EXPECT_EQ (up.converter.process (Signal<float> (1, 512, 0.5f), false).numSamples, 2048);

    up.converter.reset();
    EXPECT_EQ (up.converter.process (Signal<float> (1, 512, 0.5f), false).numSamples, 1900);

    // a filter-length change takes effect at the next block
    up.converter.setParameterValue (SampleRateConversion::filterLengthIndex, 3.0f, nullptr, false);
    up.converter.process (Signal<float> (1, 64, 0.5f), false);
    EXPECT_EQ (up.converter.filterLength, 144);
    EXPECT_EQ (up.converter.getLatencyInfo().filterLatency, 73);
}

// With cutoff 1 the row at phase 0 is a plain copy: in the output stream every F-th sample is an
// input sample, bit for bit, however the input is cut into blocks.
TEST (SampleRateConversion, UpsamplingKeepsEveryInputSampleExactly)
{
    const auto x = randomChannels (2, 6000, 3);

    Converter up (48000.0, 192000.0, 4, 2);
    const auto y = up.run (x, { 512, 100, 1, 777 });
    ASSERT_GT (y[0].size(), 4u * 5800u);
    for (size_t c = 0; c < 2; ++c)
        for (size_t m = 0; 4 * m < y[c].size(); ++m)
            ASSERT_EQ (y[c][4 * m], x[c][m]) << "channel " << c << " input sample " << m;
}

// Output sample k lies at input position k·step; with F rows and no interpolation it is the value
// at the table phase just below, floor(F·k·step) / F (this pins the row and the offset of every
// phase, e.g. F = 3 uses row 1 at offset 1 for phase 4); with interpolation it follows k·step itself.
TEST (SampleRateConversion, OutputFollowsTheInputAtItsTablePhase)
{
    const double cycles = 1000.0 / 48000.0;
    const std::vector<float> x = sine (4800, cycles);

    struct Case { int factor; bool interpolate; double tolerance; };
    for (const Case& test : { Case { 4, false, 2e-3 }, Case { 3, false, 2e-3 }, Case { 3, true, 4e-3 } })
    {
        SCOPED_TRACE (testing::Message() << "F " << test.factor << " interpolate " << test.interpolate);
        Converter up (48000.0, 192000.0, test.factor);
        up.converter.setParameterValue (SampleRateConversion::linearInterpolationIndex, test.interpolate ? 1.0f : 0.0f,
                                        nullptr, false);
        const auto y = up.run ({ x }, { 256 });
        ASSERT_GT (y[0].size(), 4u * 4700u);
        for (size_t k = 400; k < y[0].size(); ++k)
        {
            const double position = double (k) * 0.25;
            const double at = test.interpolate ? position : std::floor (test.factor * position) / test.factor;
            ASSERT_NEAR (y[0][k], std::sin (2.0 * M_PI * cycles * at), test.tolerance) << "output " << k;
        }
    }
}

// The table is designed in double precision and applied in single precision; a stream through the
// converter must match the double-precision evaluation of its table at every output, whichever
// inner loop computed it: mirrored rows or row by row for whole up-sampling (a cut-off below 1 leaves
// no plain copy and no mirrored pairs of rows), mirrored taps of de-interleaved phases for whole
// down-sampling, per output otherwise; block sizes that leave outputs before and after whole groups.
TEST (SampleRateConversion, SinglePrecisionFilteringMatchesTheDoubleTable)
{
    struct Case { double inputRate, outputRate; int factor; bool interpolate; float cutOff; };
    for (const Case& test : { Case { 48000.0, 192000.0, 4, false, 100.0f }, Case { 48000.0, 96000.0, 2, false, 100.0f },
                              Case { 48000.0, 192000.0, 3, false, 100.0f }, Case { 48000.0, 192000.0, 4, true, 100.0f },
                              Case { 48000.0, 192000.0, 4, false, 90.0f }, Case { 192000.0, 48000.0, 1, false, 100.0f },
                              Case { 96000.0, 48000.0, 1, false, 100.0f }, Case { 144000.0, 48000.0, 1, false, 100.0f } })
    {
        SCOPED_TRACE (testing::Message() << test.inputRate << " to " << test.outputRate << " F " << test.factor
                                         << " interpolate " << test.interpolate << " cut-off " << test.cutOff);
        const auto x = randomChannels (2, 3000, 11);

        Converter converter (test.inputRate, test.outputRate, test.factor, 2);
        converter.converter.setParameterValue (SampleRateConversion::linearInterpolationIndex,
                                               test.interpolate ? 1.0f : 0.0f, nullptr, false);
        converter.converter.setParameterValue (SampleRateConversion::cutOffScalingIndex, test.cutOff, nullptr, false);
        const auto y = converter.run (x, { 512, 100, 1, 777, 33 });
        const auto& table = converter.converter.table;
        const int taps = converter.converter.filterLength;
        const int rows = table.numChannels;
        const int zeroPhase = converter.converter.zeroPhase;
        const double step = converter.converter.getStep();
        ASSERT_GT (y[0].size(), 500u);

        for (size_t c = 0; c < 2; ++c)
        {
            // The stream as the converter sees it: N/2 zeros, then the input.
            std::vector<double> stream (size_t (taps / 2), 0.0);
            stream.insert (stream.end(), x[c].begin(), x[c].end());
            auto valueAt = [&] (long long phase)
            {
                const int row = int (phase % rows);
                const auto offset = size_t (phase / rows);
                if (row == zeroPhase)
                    return stream[offset + size_t (taps / 2)];
                double sum = 0.0;
                for (int j = 0; j < taps; ++j)
                    sum += stream[offset + size_t (j)] * table.getReadPointer (row)[j];
                return sum;
            };

            double largestError = 0.0;
            for (size_t k = 0; k < y[c].size(); ++k)
            {
                const double phase = double (rows) * double (k) * step;
                const auto below = static_cast<long long> (std::floor (phase));
                double expected = valueAt (below);
                if (test.interpolate)
                    expected += (valueAt (below + 1) - expected) * double (float (phase - double (below)));
                largestError = std::max (largestError, std::abs (double (y[c][k]) - expected));
            }
            EXPECT_LT (largestError, 2e-6) << "channel " << c;
        }
    }
}

// Impulses spaced wider than the filter make every output one tap of the table times 1, so each tap,
// down to the smallest at the window's ends, must come out as designed (to the rounding of the
// single-precision table); taps of the down-sampler's zero crossings, negligible by design, may be
// left out. The impulses fall on every phase of the down-sampler's factor.
TEST (SampleRateConversion, ImpulsesReproduceEveryTapOfTheTable)
{
    struct Case { double inputRate, outputRate; int factor; };
    for (const Case& test : { Case { 48000.0, 192000.0, 4 }, Case { 48000.0, 96000.0, 2 }, Case { 192000.0, 48000.0, 1 },
                              Case { 96000.0, 48000.0, 1 }, Case { 144000.0, 48000.0, 1 } })
    {
        SCOPED_TRACE (testing::Message() << test.inputRate << " to " << test.outputRate << " F " << test.factor);
        Converter converter (test.inputRate, test.outputRate, test.factor, 2);
        const int taps = converter.converter.filterLength;
        const int spacing = taps + 7; // not a multiple of the down-sampling step: the impulses meet every phase
        std::vector<std::vector<float>> x (2, std::vector<float> (size_t (spacing * 12), 0.0f));
        for (size_t at = size_t (taps); at < x[0].size(); at += size_t (spacing))
        {
            x[0][at] = 1.0f;
            x[1][at + 1] = 1.0f;
        }
        const auto y = converter.run (x, { 512, 100, 1, 777, 33 });
        const auto& table = converter.converter.table;
        const int rows = table.numChannels;
        const double step = converter.converter.getStep();
        double largest = 0.0;
        for (int j = 0; j < taps; ++j)
            largest = std::max (largest, std::abs (table.getReadPointer (0)[j]));

        for (size_t c = 0; c < 2; ++c)
            for (size_t k = 0; k < y[c].size(); ++k)
            {
                // In the stream (N/2 zeros, then the input) output k reads taps from offset o on.
                const auto phase = static_cast<long long> (std::floor (double (rows) * double (k) * step));
                const int row = int (phase % rows);
                const long long offset = phase / rows - taps / 2;
                double expected = 0.0;
                for (int j = 0; j < taps; ++j)
                {
                    const long long at = offset + j;
                    if (at >= 0 && at < (long long) x[c].size() && x[c][size_t (at)] != 0.0f)
                        expected += row == converter.converter.zeroPhase ? (j == taps / 2 ? 1.0 : 0.0) : table.getReadPointer (row)[j];
                }
                const double tolerance = 2e-7 * std::abs (expected) + 1e-12 * largest;
                ASSERT_NEAR (y[c][k], expected, tolerance) << "channel " << c << " output " << k;
            }
    }
}

TEST (SampleRateConversion, DownsamplingFiltersAboveTheNewNyquist)
{
    Converter down (192000.0, 48000.0, 1);
    EXPECT_EQ (down.converter.filterLength, 288);
    EXPECT_EQ (down.converter.zeroPhase, -1) << "cutoff 0.25: no row is a plain copy";
    EXPECT_DOUBLE_EQ (down.converter.getLatencyInfo().rateRatio, 0.25);

    const double lowCycles = 1000.0 / 192000.0;
    const auto low = down.run ({ sine (19200, lowCycles) }, { 512, 100 });
    ASSERT_GT (low[0].size(), 4700u);
    for (size_t k = 100; k < low[0].size(); ++k)
        ASSERT_NEAR (low[0][k], std::sin (2.0 * M_PI * lowCycles * 4.0 * double (k)), 1e-2) << k;

    Converter aliasing (192000.0, 48000.0, 1);
    const auto high = aliasing.run ({ sine (19200, 40000.0 / 192000.0) }, { 512 });
    EXPECT_LT (rms (high[0], 100), 0.01) << "a 40 kHz tone must not fold back into the 48 kHz output";
}

TEST (SampleRateConversion, BypassIsADelayedCopyAtTheInputRate)
{
    std::vector<float> x (2000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = float (i) * 0.001f;

    Converter up (48000.0, 192000.0, 4);
    const auto y = up.run ({ x }, { 300 }, true);
    ASSERT_EQ (y[0].size(), x.size() - 37) << "the last N/2 + 1 samples stay queued";
    for (size_t i = 0; i < y[0].size(); ++i)
        ASSERT_EQ (y[0][i], x[i]);
}

TEST (SampleRateConversion, RejectsWhatItCannotConvert)
{
    SampleRateConversion converter;
    EXPECT_TRUE (converter.process (Signal<float> (1, 64, 1.0f), false).isEmpty()) << "not prepared";

    EXPECT_FALSE (converter.prepare (layout (1, 48000.0), layout (2, 96000.0)));
    EXPECT_EQ (converter.inputLayout.getNumChannels(), 0);
    EXPECT_EQ (converter.filterLength, 0);

    ASSERT_TRUE (converter.prepare (layout (2, 48000.0), layout (2, 96000.0)));
    EXPECT_THROW (converter.process (Signal<float> (1, 64, 1.0f), false), std::invalid_argument);

    const auto queued = converter.queue.total;
    converter.setParameterValue (SampleRateConversion::filterLengthIndex, 5.0f, nullptr, false);
    EXPECT_TRUE (converter.process (Signal<float>(), false).isEmpty());
    EXPECT_EQ (converter.queue.total, queued);
    EXPECT_TRUE (converter.filterLengthMs.changed.load()) << "an empty block consumes no change";

    // a pitch scale of 0 would ask for endless output; the converter stays bounded
    converter.setParameterValue (SampleRateConversion::pitchScaleIndex, 0.0f, nullptr, false);
    const auto out = converter.process (Signal<float> (2, 512, 0.1f), false);
    EXPECT_LE (out.numSamples, 512 * 200);
}

TEST (SampleRateConversion, HeldOutputsStayUntouchedByLaterBlocks)
{
    Converter up (48000.0, 96000.0, 2);
    up.converter.process (Signal<float> (1, 256, 0.25f), false);
    const Signal<float> held = up.converter.process (Signal<float> (1, 256, 0.5f), false);
    ASSERT_EQ (held.numSamples, 512);
    const std::vector<float> copy (held.getReadPointer (0), held.getReadPointer (0) + 512);

    for (int block = 0; block < 4; ++block)
        EXPECT_NE (up.converter.process (Signal<float> (1, 256, -1.0f), false).getReadPointer (0),
                   held.getReadPointer (0));
    EXPECT_EQ (std::vector<float> (held.getReadPointer (0), held.getReadPointer (0) + 512), copy);
}
