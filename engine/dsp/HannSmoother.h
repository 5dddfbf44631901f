#pragma once

#include "engine/dsp/HannSmootherKernels.h"
#include "engine/audio/Signal.h"

#include <array>
#include <vector>

namespace vexo::audio
{
/** Filters every channel with a Hann window of L taps scaled to sum to 1 (tap n = (1 − cos(2π(n + ½)
    / L)) / L), the response the limiter's gain smoother uses, at a cost per sample that does not
    depend on L and with no added latency.

    The window is one minus a cosine, so the output is the sum of the last L samples less the real
    part of one rotated DFT bin of them. Both are kept as running sums in double precision, updated by
    each new sample minus the one leaving the window, and taken afresh from the samples written over
    each pass of the ring so rounding cannot accumulate. Samples go eight at a time
    (kernels::smoothHannRun): the sums at a group's start give its outputs apart from the group's own
    changes, which the window's first eight taps add. The result matches the direct convolution with
    the window to float precision. Used from one thread at a time. */
class HannSmoother
{
public:
    /** Window length L ≥ 1 and channel count; the past input becomes silence. Allocates only beyond what
        reserve made room for. */
    void setLength (int length, int numChannels);

    /** Makes room for windows up to maximumLength samples of numChannels channels. */
    void reserve (int maximumLength, int numChannels);

    /** Past input becomes silence; the ring starts over. */
    void reset() noexcept;

    /** The last L samples of channel c become channelValues[c] (1 where the list is short), so the
        output starts from those values. */
    void prime (const std::vector<float>& channelValues) noexcept;

    /** The last L samples of every channel become value. */
    void prime (float value) noexcept;

    /** output = input filtered, with the input's shape (its storage reused when unshared). The input
        has getNumChannels() channels (std::invalid_argument otherwise). */
    void process (const Signal<float>& input, Signal<float>& output);

    int getLength() const noexcept { return length; }
    int getNumChannels() const noexcept { return numChannels; }

private:
    struct Channel
    {
        std::vector<float> past;  // the last L samples, ring indexed by the shared position
        kernels::HannSums running; // of past
        // Of the positions written since the ring's start: at the wrap they become the running sums
        // afresh, so rounding cannot accumulate over more than one pass of the ring.
        kernels::HannSums written;
    };

    /** Both sums of one channel recomputed from its samples. */
    void resynchronise (Channel& channel) const noexcept;
    /** The sums of the channel's ring positions 0 … end − 1. */
    kernels::HannSums sumsOf (const Channel& channel, int end) const noexcept;

    int length = 0;
    int numChannels = 0;               // channels in use; channels may hold more, kept for their memory
    int position = 0;                  // ring index the next sample goes to
    std::vector<double> cosine, sine;  // cos θm, sin θm
    // Single-precision cos θm, sin θm, cos θ(m + ½), sin θ(m + ½), each padded so that whole groups
    // of eight can be read up to the ring's end.
    std::vector<float> groupCosine, groupSine, groupOutputCosine, groupOutputSine;
    std::array<float, 64> leadingTaps {};
    std::vector<Channel> channels;
};
} // namespace vexo::audio
