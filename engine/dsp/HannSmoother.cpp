/*
 * Smooths each channel with a Hann window by keeping a ring of its last L samples and two running
 * sums over that ring. setLength builds the tables shared by the channels and silences the past,
 * while prime and reset refill the ring and recompute the sums. process cuts a block where the
 * ring wraps and hands each stretch to kernels::smoothHannRun, which replaces old samples and
 * advances the sums. setLength has to come before the first block with samples, because the
 * channel count is 0 until then.
 */
#include "engine/dsp/HannSmoother.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vexo::audio
{
namespace
{
// The group tables are read in whole groups of eight up to the ring's end.
constexpr size_t groupPadding = 8;
} // namespace

// Raises capacities and may add channels, but leaves the current length, tables and sums as they
// are.
void HannSmoother::reserve (int maximumLength, int channelCount)
{
    const auto size = static_cast<size_t> (std::max (maximumLength, 1));
    cosine.reserve (size);
    sine.reserve (size);
    for (auto* table : { &groupCosine, &groupSine, &groupOutputCosine, &groupOutputSine })
        table->reserve (size + groupPadding);
    if (channels.size() < static_cast<size_t> (std::max (channelCount, 0)))
        channels.resize (static_cast<size_t> (channelCount));
    for (auto& channel : channels)
        channel.past.reserve (size);
}

void HannSmoother::setLength (int newLength, int channelCount)
{
    length = std::max (newLength, 1);
    const auto size = static_cast<size_t> (length);
    cosine.resize (size);
    sine.resize (size);
    // The entries past L stay 0 and are loaded only with a short last group: with L = 10, the
    // group at position 8 reads entries 8 to 15.
    for (auto* table : { &groupCosine, &groupSine, &groupOutputCosine, &groupOutputSine })
        table->assign (size + groupPadding, 0.0f);
    const double theta = 2.0 * M_PI / double (length);
    for (size_t m = 0; m < size; ++m)
    {
        cosine[m] = std::cos (theta * double (m));
        sine[m] = std::sin (theta * double (m));
        groupCosine[m] = static_cast<float> (cosine[m]);
        groupSine[m] = static_cast<float> (sine[m]);
        // The half-sample shift matches the window: a sample written n positions before position r
        // has tap angle θ(n + ½), so the bin is rotated by θ(r + ½).
        groupOutputCosine[m] = static_cast<float> (std::cos (theta * (double (m) + 0.5)));
        groupOutputSine[m] = static_cast<float> (std::sin (theta * (double (m) + 0.5)));
    }
    kernels::makeHannLeadingTaps (length, leadingTaps.data());

    numChannels = std::max (channelCount, 0);
    // The list never shrinks, so channels past numChannels may hold a ring of another length;
    // loops therefore stop at numChannels.
    if (channels.size() < static_cast<size_t> (numChannels))
        channels.resize (static_cast<size_t> (numChannels));
    position = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = channels[static_cast<size_t> (c)];
        channel.past.assign (size, 0.0f);
        resynchronise (channel);
    }
}

void HannSmoother::reset() noexcept
{
    prime (0.0f);
}

// A constant past gives a constant output for L of at least 2: with L = 4 and value 0.5 the sum is
// 2, the bin about 0, and a further 0.5 yields 2 / 4 = 0.5.
void HannSmoother::prime (const std::vector<float>& channelValues) noexcept
{
    // From the ring's start, as after setLength: the same input then gives the same output bit for bit, however
    // far the ring had turned before.
    position = 0;
    for (size_t c = 0; c < static_cast<size_t> (numChannels); ++c)
    {
        std::fill (channels[c].past.begin(), channels[c].past.end(), c < channelValues.size() ? channelValues[c] : 1.0f);
        resynchronise (channels[c]);
    }
}

void HannSmoother::prime (float value) noexcept
{
    position = 0;
    for (size_t c = 0; c < static_cast<size_t> (numChannels); ++c)
    {
        std::fill (channels[c].past.begin(), channels[c].past.end(), value);
        resynchronise (channels[c]);
    }
}

// Needs position set first, as it decides how much of the ring counts as written; at position 0
// that sum is zero.
void HannSmoother::resynchronise (Channel& channel) const noexcept
{
    channel.running = sumsOf (channel, length);
    channel.written = sumsOf (channel, position);
}

kernels::HannSums HannSmoother::sumsOf (const Channel& channel, int end) const noexcept
{
    kernels::HannSums sums;
    for (size_t m = 0; m < static_cast<size_t> (end); ++m)
    {
        const double value = channel.past[m];
        sums.sum += value;
        sums.real += cosine[m] * value;
        sums.imaginary -= sine[m] * value;
    }
    return sums;
}

void HannSmoother::process (const Signal<float>& input, Signal<float>& output)
{
    if (input.isEmpty())
    {
        output = input;
        return;
    }
    if (input.numChannels != getNumChannels())
        throw std::invalid_argument ("HannSmoother input channel count differs from its own");

    const Signal<float> source = input; // keeps the samples when output shares them
    const int n = source.numSamples;
    output.setSizeForOverwrite (source.numChannels, n);
    const double scale = 1.0 / double (length);

    // Every channel runs the same stretch of ring positions; the sums are taken afresh whenever the
    // position wraps, i.e. once per L samples.
    int start = 0;
    int ringPosition = position;
    while (start < n)
    {
        // Stops at the ring's end, since the kernel indexes past without wrapping. With L = 10,
        // position 7 and 16 samples, the runs are 3, 10 and 3, leaving position 3.
        const int run = std::min (n - start, length - ringPosition);
        for (size_t c = 0; c < static_cast<size_t> (numChannels); ++c)
        {
            auto& channel = channels[c];
            kernels::smoothHannRun ({ source.getReadPointer (int (c)) + start, output.getWritePointer (int (c)) + start,
                                      run, channel.past.data() + ringPosition, groupCosine.data() + ringPosition,
                                      groupSine.data() + ringPosition, groupOutputCosine.data() + ringPosition,
                                      groupOutputSine.data() + ringPosition, leadingTaps.data(), scale,
                                      &channel.running, &channel.written });
        }

        start += run;
        ringPosition += run;
        if (ringPosition == length)
        {
            ringPosition = 0;
            for (size_t c = 0; c < static_cast<size_t> (numChannels); ++c)
            {
                auto& channel = channels[c];
                channel.running = channel.written;
                // Without this restart the next wrap would hand over the sums of two passes.
                channel.written = {};
            }
        }
    }
    position = ringPosition;
}
} // namespace vexo::audio
