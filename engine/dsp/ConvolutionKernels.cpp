#include "engine/dsp/ConvolutionKernels.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// The inner loops of the convolution's direct part and of the resampler, built once for x86-64-v3
// (AVX2 with fused multiply-add) and once generic; the loader picks one by the processor's features.
// Each call covers a whole block, so the choice costs one indirect call per block and channel rather
// than one per sample.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && ! defined(__clang__) && defined(__ELF__) && ! defined(VEXO_SINGLE_CODE_PATH)
 #define VEXO_KERNEL_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define VEXO_KERNEL_CLONES
#endif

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

/** slidingDotProducts with output i stored at destination[i × stride]. Sixteen outputs at a time in
    registers; each tap is broadcast over them. */
__attribute__ ((always_inline)) inline void slidingDotProductsWithStride (const float* samples, const float* taps,
                                                                        int numTaps, float* destination,
                                                                        std::ptrdiff_t stride, int count) noexcept
{
    int i = 0;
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
} // namespace

VEXO_KERNEL_CLONES void slidingDotProducts (const float* samples, const float* taps, int numTaps, float* destination,
                                            int count) noexcept
{
    slidingDotProductsWithStride (samples, taps, numTaps, destination, 1, count);
}

VEXO_KERNEL_CLONES double resampleChannel (const float* samples, const float* table, int tableStride, int numTaps,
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
