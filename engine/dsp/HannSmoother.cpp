#include "engine/dsp/HannSmoother.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vexo::audio
{
void HannSmoother::setLength (int newLength, int numChannels)
{
    length = std::max (newLength, 1);
    const auto size = static_cast<size_t> (length);
    cosine.resize (size);
    sine.resize (size);
    constexpr size_t groupPadding = 8;
    for (auto* table : { &groupCosine, &groupSine, &groupOutputCosine, &groupOutputSine })
        table->assign (size + groupPadding, 0.0f);
    const double theta = 2.0 * M_PI / double (length);
    for (size_t m = 0; m < size; ++m)
    {
        cosine[m] = std::cos (theta * double (m));
        sine[m] = std::sin (theta * double (m));
        groupCosine[m] = static_cast<float> (cosine[m]);
        groupSine[m] = static_cast<float> (sine[m]);
        groupOutputCosine[m] = static_cast<float> (std::cos (theta * (double (m) + 0.5)));
        groupOutputSine[m] = static_cast<float> (std::sin (theta * (double (m) + 0.5)));
    }
    kernels::makeHannLeadingTaps (length, leadingTaps.data());

    channels.assign (static_cast<size_t> (std::max (numChannels, 0)), Channel {});
    for (auto& channel : channels)
        channel.past.assign (size, 0.0f);
    position = 0;
}

void HannSmoother::reset() noexcept
{
    for (auto& channel : channels)
    {
        std::fill (channel.past.begin(), channel.past.end(), 0.0f);
        resynchronise (channel);
    }
}

void HannSmoother::prime (const std::vector<float>& channelValues) noexcept
{
    for (size_t c = 0; c < channels.size(); ++c)
    {
        std::fill (channels[c].past.begin(), channels[c].past.end(), c < channelValues.size() ? channelValues[c] : 1.0f);
        resynchronise (channels[c]);
    }
}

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
        const int run = std::min (n - start, length - ringPosition);
        for (size_t c = 0; c < channels.size(); ++c)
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
            for (auto& channel : channels)
            {
                channel.running = channel.written;
                channel.written = {};
            }
        }
    }
    position = ringPosition;
}
} // namespace vexo::audio
