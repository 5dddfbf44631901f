#include "engine/dsp/LimiterGainComputer.h"
#include "engine/dsp/LimiterKernels.h"
#include "tests/dsp/SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

using vexo::audio::LimiterGainComputer;
using vexo::audio::Signal;
namespace kernels = vexo::audio::kernels;

namespace
{
/** Uniform in [low, high), the same on every platform. */
std::vector<std::vector<float>> randomRows (int channels, int length, float low, float high, uint32_t seed)
{
    std::vector<std::vector<float>> rows (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (length)));
    for (auto& row : rows)
        for (auto& value : row)
        {
            seed = seed * 1664525u + 1013904223u;
            value = low + (high - low) * float (seed >> 8) / 16777216.0f;
        }
    return rows;
}
} // namespace

// The limiter's gain after its compressor, one pass over the block, against its stages one after the
// other: link the compressor gain, bring what it leaves down to full scale, link that, multiply. Every
// channel count, link setting (none, partial, full, NaN, beyond 100) and a length with and without a
// remainder after whole vectors of samples; the same operations give the same bits.
TEST (LimiterKernels, CombinedGainsEqualTheStagesOneAfterTheOther)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Links { float compressor, peak; };
    for (const int channels : { 1, 2, 3, 6 })
        for (const int length : { 1, 7, 8, 37, 512 })
            for (const Links links : { Links { 0.0f, 0.0f }, Links { 100.0f, 50.0f }, Links { 37.0f, 63.0f },
                                       Links { 100.0f, 100.0f }, Links { nan, 250.0f }, Links { 50.0f, 0.0f } })
            {
                SCOPED_TRACE (testing::Message() << channels << " channels, " << length << " samples, links "
                                                 << links.compressor << " and " << links.peak);
                // Levels up to 16 (24 dB over full scale) and some silence; gains between 0.05 and 1.
                auto levels = randomRows (channels, length, 0.0f, 16.0f, uint32_t (channels * 1000 + length));
                levels[0][0] = 0.0f;
                const auto gains = randomRows (channels, length, 0.05f, 1.0f, uint32_t (length * 7 + channels));

                const Signal<float> level = vexo::audio::test::makeSignal (levels);
                const Signal<float> linkedGain = LimiterGainComputer::linkChannels (links.compressor,
                                                                                    vexo::audio::test::makeSignal (gains));
                Signal<float> remaining (channels, length);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < length; ++i)
                        remaining.getWritePointer (c)[i]
                            = std::min (1.0f / (level.getReadPointer (c)[i] * linkedGain.getReadPointer (c)[i]), 1.0f);
                const Signal<float> linkedRemaining = LimiterGainComputer::linkChannels (links.peak, remaining);

                Signal<float> compressorGain = vexo::audio::test::makeSignal (gains), gain (channels, length);
                kernels::combineGains ({ level.getReadPointer (0), level.getStride() },
                                       { compressorGain.getWritePointer (0), compressorGain.getStride() },
                                       { gain.getWritePointer (0), gain.getStride() }, channels, length, links.compressor,
                                       links.peak);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < length; ++i)
                    {
                        ASSERT_EQ (compressorGain.getReadPointer (c)[i], linkedGain.getReadPointer (c)[i]) << c << "/" << i;
                        ASSERT_EQ (gain.getReadPointer (c)[i], linkedGain.getReadPointer (c)[i] * linkedRemaining.getReadPointer (c)[i])
                            << c << "/" << i;
                    }
            }
}
