#include "engine/dsp/ConvolutionKernels.h"

#include "engine/audio/CloneTargets.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// The inner loops of the convolution's direct part and of the resampler.

namespace vexo::audio::kernels
{
namespace
{
// Explicit vectors: left to itself the compiler vectorises across the taps with shuffles. On the
// generic path each vector becomes two SSE registers.
typedef float Float8 __attribute__ ((vector_size (32)));

// Unaligned loads; returned through a reference, as vector return values would change the ABI.
__attribute__ ((always_inline)) inline void load (Float8& v, const float* source) noexcept
{
    std::memcpy (&v, source, sizeof (v));
}

__attribute__ ((always_inline)) inline float dotProduct (const float* a, const float* b, int n) noexcept
{
    // Four independent sums hide the latency of the additions.
    Float8 sums[4] = {};
    int i = 0;
    for (; i + 32 <= n; i += 32)
        for (int part = 0; part < 4; ++part)
        {
            Float8 x, y;
            load (x, a + i + 8 * part);
            load (y, b + i + 8 * part);
            sums[part] += x * y;
        }
    for (; i + 8 <= n; i += 8)
    {
        Float8 x, y;
        load (x, a + i);
        load (y, b + i);
        sums[0] += x * y;
    }

    float tail = 0.0f;
    for (; i < n; ++i)
        tail += a[i] * b[i];

    const Float8 total = (sums[0] + sums[2]) + (sums[1] + sums[3]);
    return (((total[0] + total[4]) + (total[2] + total[6])) + ((total[1] + total[5]) + (total[3] + total[7]))) + tail;
}

__attribute__ ((always_inline)) inline float phaseValue (const float* samples, const float* table, int tableStride,
                                                       int numTaps, int rows, int zeroPhase, long long phase) noexcept
{
    const int row = int (phase % rows);
    const float* window = samples + static_cast<std::ptrdiff_t> (phase / rows);
    if (row == zeroPhase)
        return window[numTaps / 2];
    return dotProduct (window, table + static_cast<std::ptrdiff_t> (row) * tableStride, numTaps);
}

/** Adds the sliding dot products of taps with samples to 32 consecutive outputs held in eight
    accumulators: four vectors of outputs, with even and odd taps apart, so eight independent
    multiply-adds are in flight (one chain of them waits on the latency of each). */
__attribute__ ((always_inline)) inline void accumulateThirtyTwo (const float* samples, const float* taps, int numTaps,
                                                               Float8 (&even)[4], Float8 (&odd)[4]) noexcept
{
    int j = 0;
    for (; j + 2 <= numTaps; j += 2)
    {
        const float evenTap = taps[j], oddTap = taps[j + 1];
        const Float8 evenBroadcast = { evenTap, evenTap, evenTap, evenTap, evenTap, evenTap, evenTap, evenTap };
        const Float8 oddBroadcast = { oddTap, oddTap, oddTap, oddTap, oddTap, oddTap, oddTap, oddTap };
        Float8 x0, x1, x2, x3, y0, y1, y2, y3;
        load (x0, samples + j);
        load (x1, samples + j + 8);
        load (x2, samples + j + 16);
        load (x3, samples + j + 24);
        load (y0, samples + j + 1);
        load (y1, samples + j + 9);
        load (y2, samples + j + 17);
        load (y3, samples + j + 25);
        even[0] += x0 * evenBroadcast;
        even[1] += x1 * evenBroadcast;
        even[2] += x2 * evenBroadcast;
        even[3] += x3 * evenBroadcast;
        odd[0] += y0 * oddBroadcast;
        odd[1] += y1 * oddBroadcast;
        odd[2] += y2 * oddBroadcast;
        odd[3] += y3 * oddBroadcast;
    }
    if (j < numTaps)
    {
        const float tap = taps[j];
        const Float8 broadcast = { tap, tap, tap, tap, tap, tap, tap, tap };
        for (int v = 0; v < 4; ++v)
        {
            Float8 x;
            load (x, samples + j + 8 * v);
            even[v] += x * broadcast;
        }
    }
}

/** Stores 32 outputs (the sums of both accumulator sets) every stride-th element. */
__attribute__ ((always_inline)) inline void storeThirtyTwo (const Float8 (&even)[4], const Float8 (&odd)[4], float* destination,
                                                          std::ptrdiff_t stride) noexcept
{
    for (int v = 0; v < 4; ++v)
    {
        const Float8 sum = even[v] + odd[v];
        if (stride == 1)
            std::memcpy (destination + 8 * v, &sum, sizeof (sum));
        else
            for (int lane = 0; lane < 8; ++lane)
                destination[(8 * v + lane) * stride] = sum[lane];
    }
}

/** slidingDotProducts with output i stored at destination[i × stride]. Sixteen outputs at a time in
    registers; each tap is broadcast over them. */
__attribute__ ((always_inline)) inline void slidingDotProductsWithStride (const float* samples, const float* taps,
                                                                        int numTaps, float* destination,
                                                                        std::ptrdiff_t stride, int count) noexcept
{
    int i = 0;
    for (; i + 32 <= count; i += 32)
    {
        Float8 even[4] = {}, odd[4] = {};
        accumulateThirtyTwo (samples + i, taps, numTaps, even, odd);
        storeThirtyTwo (even, odd, destination + i * stride, stride);
    }
    for (; i + 16 <= count; i += 16)
    {
        Float8 low = {}, high = {};
        for (int j = 0; j < numTaps; ++j)
        {
            const float tap = taps[j];
            const Float8 broadcast = { tap, tap, tap, tap, tap, tap, tap, tap };
            Float8 first, second;
            load (first, samples + i + j);
            load (second, samples + i + j + 8);
            low += first * broadcast;
            high += second * broadcast;
        }
        if (stride == 1)
        {
            std::memcpy (destination + i, &low, sizeof (low));
            std::memcpy (destination + i + 8, &high, sizeof (high));
        }
        else
        {
            for (int lane = 0; lane < 8; ++lane)
            {
                destination[(i + lane) * stride] = low[lane];
                destination[(i + 8 + lane) * stride] = high[lane];
            }
        }
    }

    for (; i < count; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < numTaps; ++j)
            sum += samples[i + j] * taps[j];
        destination[i * stride] = sum;
    }
}

/** True when every output's phase is the one before plus 1 exactly: rows a power of two (so step
    1 / rows and every position on the way are exact in double) and the first phase whole. */
bool advancesOnePhasePerOutput (int rows, double startPosition, double step, int count) noexcept
{
    if (rows < 1 || (rows & (rows - 1)) != 0 || step * double (rows) != 1.0 || startPosition < 0.0)
        return false;
    const double firstPhase = double (rows) * startPosition;
    const double lastPosition = startPosition + double (count) * step;
    return firstPhase == std::floor (firstPhase) && lastPosition < 1.0e12;
}
/** Down-sampling by a whole factor with one table row: output k = the dot product of
    samples[factor × k …] with the taps. Split by input phase (tap j = factor × q + phase), each
    output is a sum of sliding dot products over contiguous de-interleaved streams, so the taps
    broadcast over sixteen outputs at a time as in the direct convolution. A low-pass at 1 / factor
    of the rate has its zero crossings on one phase: those taps are zero but for rounding (below
    1e-12 of the largest tap), and trimming them from each phase's ends skips that phase but for
    its centre. */
constexpr int maximumDecimation = 8;
constexpr int maximumPhaseTaps = 128;
constexpr int decimationChunk = 256;
constexpr float negligibleTap = 1.0e-12f;

bool decimatesByWholeFactor (int rows, double startPosition, double step, int numTaps) noexcept
{
    return rows == 1 && step >= 2.0 && step <= double (maximumDecimation) && step == std::floor (step)
           && startPosition >= 0.0 && startPosition == std::floor (startPosition) && startPosition < 1.0e9
           && (numTaps + int (step) - 1) / int (step) <= maximumPhaseTaps;
}

__attribute__ ((always_inline)) inline void decimate (const float* samples, const float* taps, int numTaps, int factor,
                                                    float* destination, int count) noexcept
{
    float largest = 0.0f;
    for (int j = 0; j < numTaps; ++j)
        largest = std::max (largest, std::fabs (taps[j]));
    const float threshold = largest * negligibleTap;

    // Phase p holds the taps p, p + factor, … from its first to its last significant one.
    int phaseFirst[maximumDecimation], phaseLength[maximumDecimation];
    float phaseCoefficients[maximumDecimation][maximumPhaseTaps];
    for (int phase = 0; phase < factor; ++phase)
    {
        int first = (numTaps - phase + factor - 1) / factor, last = -1;
        for (int q = 0; factor * q + phase < numTaps; ++q)
            if (std::fabs (taps[factor * q + phase]) > threshold)
            {
                first = std::min (first, q);
                last = q;
            }
        phaseFirst[phase] = first;
        phaseLength[phase] = std::max (last - first + 1, 0);
        for (int q = 0; q < phaseLength[phase]; ++q)
            phaseCoefficients[phase][q] = taps[factor * (first + q) + phase];
    }

    float streams[maximumDecimation][decimationChunk + maximumPhaseTaps];
    for (int start = 0; start < count; start += decimationChunk)
    {
        const int outputs = std::min (decimationChunk, count - start);
        // Stream p holds samples[factor × (start + first + n) + p], as far as this chunk's windows
        // reach (no sample outside a window is read).
        for (int phase = 0; phase < factor; ++phase)
        {
            const float* base = samples + static_cast<std::ptrdiff_t> (factor) * (start + phaseFirst[phase]) + phase;
            for (int n = 0; n < outputs + phaseLength[phase] - 1; ++n)
                streams[phase][n] = base[factor * n];
        }

        float* out = destination + start;
        int k = 0;
        for (; k + 32 <= outputs; k += 32)
        {
            Float8 even[4] = {}, odd[4] = {};
            for (int phase = 0; phase < factor; ++phase)
                accumulateThirtyTwo (streams[phase] + k, phaseCoefficients[phase], phaseLength[phase], even, odd);
            storeThirtyTwo (even, odd, out + k, 1);
        }
        for (; k + 16 <= outputs; k += 16)
        {
            Float8 low = {}, high = {};
            for (int phase = 0; phase < factor; ++phase)
                for (int q = 0; q < phaseLength[phase]; ++q)
                {
                    const float tap = phaseCoefficients[phase][q];
                    const Float8 broadcast = { tap, tap, tap, tap, tap, tap, tap, tap };
                    Float8 first, second;
                    load (first, streams[phase] + k + q);
                    load (second, streams[phase] + k + q + 8);
                    low += first * broadcast;
                    high += second * broadcast;
                }
            std::memcpy (out + k, &low, sizeof (low));
            std::memcpy (out + k + 8, &high, sizeof (high));
        }
        for (; k < outputs; ++k)
        {
            float sum = 0.0f;
            for (int phase = 0; phase < factor; ++phase)
                for (int q = 0; q < phaseLength[phase]; ++q)
                    sum += streams[phase][k + q] * phaseCoefficients[phase][q];
            out[k] = sum;
        }
    }
}
} // namespace

VEXO_X86_64_V3_CLONES void slidingDotProducts (const float* samples, const float* taps, int numTaps, float* destination,
                                            int count) noexcept
{
    slidingDotProductsWithStride (samples, taps, numTaps, destination, 1, count);
}

VEXO_X86_64_V3_CLONES double resampleChannel (const float* samples, const float* table, int tableStride, int numTaps,
                                           int rows, int zeroPhase, double startPosition, double step, int count,
                                           bool interpolate, float* destination) noexcept
{
    if (! interpolate && advancesOnePhasePerOutput (rows, startPosition, step, count))
    {
        // Up-sampling by the table's factor: the outputs that share a row read consecutive input
        // windows, so each row is one sliding dot product over them, written every rows-th output.
        const auto firstPhase = static_cast<long long> (double (rows) * startPosition);
        for (int row = 0; row < rows; ++row)
        {
            const int first = int (((row - firstPhase) % rows + rows) % rows);
            if (first >= count)
                continue;
            const int outputs = (count - first + rows - 1) / rows;
            const float* window = samples + static_cast<std::ptrdiff_t> ((firstPhase + first) / rows);
            float* out = destination + first;
            if (row == zeroPhase)
                for (int t = 0; t < outputs; ++t)
                    out[static_cast<std::ptrdiff_t> (t) * rows] = window[t + numTaps / 2];
            else
                slidingDotProductsWithStride (window, table + static_cast<std::ptrdiff_t> (row) * tableStride, numTaps,
                                              out, rows, outputs);
        }

        // The same sums as the general loop, so the position carried to the next block is the same.
        double position = startPosition;
        for (int k = 0; k < count; ++k)
            position += step;
        return position;
    }

    if (! interpolate && zeroPhase != 0 && decimatesByWholeFactor (rows, startPosition, step, numTaps))
    {
        decimate (samples + static_cast<std::ptrdiff_t> (startPosition), table, numTaps, int (step), destination, count);
        double position = startPosition;
        for (int k = 0; k < count; ++k)
            position += step;
        return position;
    }

    double position = startPosition;
    for (int k = 0; k < count; ++k)
    {
        const double phase = double (rows) * position;
        const auto below = static_cast<long long> (std::floor (phase));
        const float first = phaseValue (samples, table, tableStride, numTaps, rows, zeroPhase, below);
        if (interpolate)
        {
            const float weight = float (phase - double (below));
            const float second = phaseValue (samples, table, tableStride, numTaps, rows, zeroPhase, below + 1);
            destination[k] = first + (second - first) * weight;
        }
        else
        {
            destination[k] = first;
        }
        position += step;
    }
    return position;
}
} // namespace vexo::audio::kernels
