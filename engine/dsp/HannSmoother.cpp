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
    outputCosine.resize (size);
    outputSine.resize (size);
    const double theta = 2.0 * M_PI / double (length);
    for (size_t m = 0; m < size; ++m)
    {
        cosine[m] = std::cos (theta * double (m));
        sine[m] = std::sin (theta * double (m));
        outputCosine[m] = std::cos (theta * (double (m) + 0.5));
        outputSine[m] = std::sin (theta * (double (m) + 0.5));
    }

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
    // Four partial sums each, so the additions overlap instead of waiting on one another.
    double sums[4] = {}, reals[4] = {}, imaginaries[4] = {};
    const size_t size = channel.past.size();
    size_t m = 0;
    for (; m + 4 <= size; m += 4)
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const double value = channel.past[m + lane];
            sums[lane] += value;
            reals[lane] += cosine[m + lane] * value;
            imaginaries[lane] -= sine[m + lane] * value;
        }
    for (; m < size; ++m)
    {
        const double value = channel.past[m];
        sums[0] += value;
        reals[0] += cosine[m] * value;
        imaginaries[0] -= sine[m] * value;
    }
    channel.sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    channel.binReal = (reals[0] + reals[1]) + (reals[2] + reals[3]);
    channel.binImaginary = (imaginaries[0] + imaginaries[1]) + (imaginaries[2] + imaginaries[3]);
}

namespace
{
struct Tables
{
    const double *cosines, *sines, *outputCosines, *outputSines;
    double scale;
};
} // namespace

/** One channel's running sums in registers over a stretch of ring positions. */
struct HannSmoother::Step
{
    Step (Channel& channel, const float* input, float* output, int ringPosition) noexcept
        : in (input), out (output), past (channel.past.data() + ringPosition),
          sum (channel.sum), real (channel.binReal), imaginary (channel.binImaginary)
    {
    }

    template <typename TableSet>
    inline void advance (int i, const TableSet& t) noexcept
    {
        const double change = double (in[i]) - double (past[i]);
        past[i] = in[i];
        sum += change;
        real += t.cosines[i] * change;
        imaginary -= t.sines[i] * change;
        // Output = (sum − Re (e^(iθ(r + ½)) · bin)) / L, r the newest sample's position.
        out[i] = static_cast<float> ((sum - (t.outputCosines[i] * real - t.outputSines[i] * imaginary)) * t.scale);
    }

    void store (Channel& channel) const noexcept
    {
        channel.sum = sum;
        channel.binReal = real;
        channel.binImaginary = imaginary;
    }

    const float* in;
    float* out;
    float* past;
    double sum, real, imaginary;
};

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

    // Every channel runs the same stretch of ring positions; the sums are recomputed whenever the
    // position wraps, i.e. once per L samples.
    int start = 0;
    int ringPosition = position;
    while (start < n)
    {
        const int run = std::min (n - start, length - ringPosition);
        // Channels two at a time: each one's sums form a chain of dependent additions, and two
        // chains side by side keep the processor busy.
        for (size_t c = 0; c < channels.size(); c += 2)
        {
            const bool pair = c + 1 < channels.size();
            Step first (channels[c], source.getReadPointer (int (c)) + start, output.getWritePointer (int (c)) + start, ringPosition);
            Step second (channels[pair ? c + 1 : c], source.getReadPointer (int (pair ? c + 1 : c)) + start,
                         output.getWritePointer (int (pair ? c + 1 : c)) + start, ringPosition);
            const Tables tables { cosine.data() + ringPosition, sine.data() + ringPosition,
                                  outputCosine.data() + ringPosition, outputSine.data() + ringPosition, scale };
            if (pair)
                for (int i = 0; i < run; ++i)
                {
                    first.advance (i, tables);
                    second.advance (i, tables);
                }
            else
                for (int i = 0; i < run; ++i)
                    first.advance (i, tables);
            first.store (channels[c]);
            if (pair)
                second.store (channels[c + 1]);
        }

        start += run;
        ringPosition += run;
        if (ringPosition == length)
        {
            ringPosition = 0;
            for (auto& channel : channels)
                resynchronise (channel);
        }
    }
    position = ringPosition;
}
} // namespace vexo::audio
