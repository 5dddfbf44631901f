#pragma once

namespace vexo::audio::kernels
{
/** destination[i] = sum over j < numTaps of samples[i + j]·taps[j], for i < count: the direct part of
    a convolution whose taps are stored in reverse. Summed in single precision, taps in order. */
void slidingDotProducts (const float* samples, const float* taps, int numTaps, float* destination, int count) noexcept;

/** One channel of polyphase resampling. For output k < count, with p = rows × position (position
    starting at startPosition and growing by step per output): the value at table phase m = floor(p),
    i.e. the dot product of samples[m / rows …] with table row m mod rows over numTaps taps, or
    samples[m / rows + numTaps / 2] when that row is zeroPhase; with interpolate, phase m and m + 1
    weighted by (float) (p − m). Rows lie tableStride elements apart. Products and sums are single
    precision. Returns the position after the last output. */
double resampleChannel (const float* samples, const float* table, int tableStride, int numTaps, int rows,
                        int zeroPhase, double startPosition, double step, int count, bool interpolate,
                        float* destination) noexcept;
} // namespace vexo::audio::kernels
