#pragma once

#include <cstddef>

namespace vexo::audio::kernels
{
/** destination[i] = sum over j < numTaps of samples[i + j]·taps[j], for i < count: the direct part of
    a convolution whose taps are stored in reverse. Summed in single precision, taps in order. */
void slidingDotProducts (const float* samples, const float* taps, int numTaps, float* destination, int count) noexcept;

/** One block of polyphase resampling for every channel. Channel c reads its queued input from samples +
    c × sampleStride and writes count outputs from destination + c × destinationStride. For output k < count,
    with p = rows × position (position starting at startPosition and growing by step per output): the value
    at table phase m = floor(p), i.e. the dot product of the channel's samples[m / rows …] with table row
    m mod rows over numTaps taps, or samples[m / rows + numTaps / 2] when that row is zeroPhase; with
    interpolate, phase m and m + 1 weighted by (float) (p − m). Rows lie tableStride elements apart.
    Single precision; the whole-factor paths add the samples of mirrored taps before multiplying, so they
    agree with the plain dot product to float rounding. */
struct ResamplingBlock
{
    const float* samples;
    std::ptrdiff_t sampleStride;
    float* destination;
    std::ptrdiff_t destinationStride;
    int numChannels;
    const float* table;
    int tableStride;
    int numTaps;
    int rows;
    int zeroPhase;
    double startPosition;
    double step;
    int count;
    bool interpolate;
};

/** Resamples the block; returns the position after the last output. */
double resample (const ResamplingBlock& block) noexcept;
} // namespace vexo::audio::kernels
