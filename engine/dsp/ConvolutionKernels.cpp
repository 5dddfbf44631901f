#include "engine/dsp/ConvolutionKernels.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// The inner loops of the convolution's direct part and of the resampler, built once for AVX2 and
// once generic; the loader picks one. Each call covers a whole block, so the choice costs one
// indirect call per block and channel rather than one per sample.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && ! defined(__clang__) && defined(__ELF__)
 #define VEXO_KERNEL_CLONES __attribute__ ((target_clones ("avx2", "default")))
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
typedef double Double4 __attribute__ ((vector_size (32)));

// Unaligned loads; returned through a reference, as vector return values would change the ABI.
template <typename Vector, typename Element>
__attribute__ ((always_inline)) inline void load (Vector& v, const Element* source) noexcept
{
    std::memcpy (&v, source, sizeof (v));
}

__attribute__ ((always_inline)) inline double dotProduct (const double* a, const double* b, int n) noexcept
{
    // Four independent sums hide the latency of the additions.
    Double4 sums[4] = {};
    int i = 0;
    for (; i + 16 <= n; i += 16)
        for (int part = 0; part < 4; ++part)
        {
            Double4 x, y;
            load (x, a + i + 4 * part);
            load (y, b + i + 4 * part);
            sums[part] += x * y;
        }
    for (; i + 4 <= n; i += 4)
    {
        Double4 x, y;
        load (x, a + i);
        load (y, b + i);
        sums[0] += x * y;
    }

    double tail = 0.0;
    for (; i < n; ++i)
        tail += a[i] * b[i];

    const Double4 total = (sums[0] + sums[2]) + (sums[1] + sums[3]);
    return ((total[0] + total[2]) + (total[1] + total[3])) + tail;
}

__attribute__ ((always_inline)) inline double phaseValue (const double* samples, const double* table, int tableStride,
                                                        int numTaps, int rows, int zeroPhase, long long phase) noexcept
{
    const int row = int (phase % rows);
    const double* window = samples + static_cast<std::ptrdiff_t> (phase / rows);
    if (row == zeroPhase)
        return window[numTaps / 2];
    return dotProduct (window, table + static_cast<std::ptrdiff_t> (row) * tableStride, numTaps);
}
} // namespace

VEXO_KERNEL_CLONES void slidingDotProducts (const float* samples, const float* taps, int numTaps, float* destination,
                                            int count) noexcept
{
    // Sixteen outputs at a time in registers; each tap is broadcast over them.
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
        std::memcpy (destination + i, &low, sizeof (low));
        std::memcpy (destination + i + 8, &high, sizeof (high));
    }

    for (; i < count; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < numTaps; ++j)
            sum += samples[i + j] * taps[j];
        destination[i] = sum;
    }
}

VEXO_KERNEL_CLONES double resampleChannel (const double* samples, const double* table, int tableStride, int numTaps,
                                           int rows, int zeroPhase, double startPosition, double step, int count,
                                           bool interpolate, float* destination) noexcept
{
    double position = startPosition;
    for (int k = 0; k < count; ++k)
    {
        const double phase = double (rows) * position;
        const auto below = static_cast<long long> (std::floor (phase));
        const double first = phaseValue (samples, table, tableStride, numTaps, rows, zeroPhase, below);
        if (interpolate)
        {
            const float weight = float (phase - double (below));
            const double second = phaseValue (samples, table, tableStride, numTaps, rows, zeroPhase, below + 1);
            destination[k] = float (first + (second - first) * double (weight));
        }
        else
        {
            destination[k] = float (first);
        }
        position += step;
    }
    return position;
}
} // namespace vexo::audio::kernels
