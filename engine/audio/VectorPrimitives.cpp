/*
 * Runs the sample loops, the aligned block allocation and the floating-point mode switches behind
 * the primitives namespace. Most functions are independent loops that read an element, compute and
 * write it back at the same index, with a signed count that makes them no-ops at 0 or below. The
 * two dot products and the norm share one summing template, and the maximum and minimum share one
 * search template. The only state touched outside the caller's buffers is the calling thread's
 * floating-point control register, which startUp sets through enableFlushToZero and the two mode
 * queries read back.
 */
#include "engine/audio/VectorPrimitives.h"

#include "engine/audio/CloneTargets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
 #include <xmmintrin.h>
 #define VEXO_X86 1
#endif

namespace vexo::audio::primitives
{
// Rounds up to whole 64-byte units: 100 bytes become (100 + 63) / 64 * 64 = 128, and 0 bytes
// become 64.
void* allocateAligned (size_t numBytes) noexcept
{
    // aligned_alloc wants a whole number of alignment units; a 0-byte request still gets a block.
    const size_t rounded = std::max<size_t> (alignment, (numBytes + alignment - 1) / alignment * alignment);
    // Within 63 bytes of the largest size_t the sum above wraps and the rounded size comes out as
    // 64; without this test the caller would get a tiny block for a huge request.
    if (rounded < numBytes)
        return nullptr;
    return std::aligned_alloc (alignment, rounded);
}

void freeAligned (void* block) noexcept
{
    // Memory from std::aligned_alloc is released with plain free, so a block from operator new
    // must not come here.
    std::free (block);
}

VEXO_AVX2_CLONES void set (float value, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = value;
}

VEXO_AVX2_CLONES void set (double value, double* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = value;
}

void zero (float* destination, int n) noexcept
{
    // A negative n converted to size_t would become an enormous byte count, so the sign is tested
    // before the cast. All-zero bytes read back as +0.0.
    if (n > 0)
        std::memset (destination, 0, static_cast<size_t> (n) * sizeof (float));
}

void zero (double* destination, int n) noexcept
{
    if (n > 0)
        std::memset (destination, 0, static_cast<size_t> (n) * sizeof (double));
}

void zero (std::complex<float>* destination, int n) noexcept
{
    // The cast to void* marks the byte-wise write over a class type as intended; each element is a
    // real and an imaginary float, both cleared.
    if (n > 0)
        std::memset (static_cast<void*> (destination), 0, static_cast<size_t> (n) * sizeof (std::complex<float>));
}

void copyBytes (const void* source, void* destination, size_t numBytes) noexcept
{
    // memmove rather than memcpy because the ranges may overlap. Copying a range onto itself is
    // skipped as it would change nothing.
    if (numBytes > 0 && source != destination)
        std::memmove (destination, source, numBytes);
}

VEXO_AVX2_CLONES void multiplyByConstant (const float* source, float constant, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] * constant;
}

VEXO_AVX2_CLONES void multiplyByConstant (const double* source, double constant, double* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] * constant;
}

VEXO_AVX2_CLONES void addConstant (const float* source, float constant, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] + constant;
}

VEXO_AVX2_CLONES void divideByConstant (const float* source, float constant, float* destination, int n) noexcept
{
    // A true division, not a multiplication by the reciprocal: results match x / c to the last bit.
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] / constant;
}

VEXO_AVX2_CLONES void divideConstantBy (const float* source, float constant, float* destination, int n) noexcept
{
    // No guard against zero elements: a nonzero constant over 0 gives an infinity, and 0 over 0
    // gives NaN.
    for (int i = 0; i < n; ++i)
        destination[i] = constant / source[i];
}

VEXO_AVX2_CLONES void add (const float* a, const float* b, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = a[i] + b[i];
}

VEXO_AVX2_CLONES void multiply (const float* a, const float* b, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = a[i] * b[i];
}

VEXO_AVX2_CLONES void subtract (const float* subtrahend, const float* minuend, float* destination, int n) noexcept
{
    // With 1 in the first array and 5 in the second the result is 4; swapping the arguments flips
    // the sign of every element.
    for (int i = 0; i < n; ++i)
        destination[i] = minuend[i] - subtrahend[i];
}

VEXO_AVX2_CLONES void abs (const float* source, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = std::fabs (source[i]);
}

void naturalLog (const float* source, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = std::log (source[i]);
}

VEXO_AVX2_CLONES void clampBelow (const float* source, float* destination, int n, float level, float value) noexcept
{
    // The threshold and the replacement are separate: level 0.001 with value 0 silences small
    // samples instead of raising them to the threshold. A NaN fails the comparison and passes
    // through.
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] < level ? value : source[i];
}

VEXO_AVX2_CLONES void clampBothSides (const float* source, float* destination, int n,
                                        float lowLevel, float lowValue, float highLevel, float highValue) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float x = source[i];
        // Both comparisons are strict, so an element equal to a level is kept. The low test runs
        // first and wins if the levels overlap.
        destination[i] = x < lowLevel ? lowValue : (x > highLevel ? highValue : x);
    }
}

VEXO_AVX2_CLONES void minimumInPlace (const float* source, float* inOut, int n) noexcept
{
    // A NaN in source leaves inOut as it was, and a NaN already in inOut stays, because either
    // makes the comparison false.
    for (int i = 0; i < n; ++i)
        inOut[i] = source[i] < inOut[i] ? source[i] : inOut[i];
}

namespace
{
// Eight running sums in a fixed order: vectorises without -ffast-math and gives the same result on
// every code path.
template <typename Element, typename Sum>
VEXO_INLINE_INTO_CLONES Sum sumOfProducts (const Element* a, const Element* b, int n) noexcept
{
    constexpr int lanes = 8;
    // Sum may be wider than Element: the elements are converted before they are multiplied, so the
    // products gain the precision too, not just the additions.
    Sum partial[lanes] = {};
    int i = 0;
    // Takes whole blocks of eight only: for n = 19 the blocks start at 0 and 8, and elements 16 to
    // 18 are left to the tail loop.
    for (; i + lanes <= n; i += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            partial[lane] += static_cast<Sum> (a[i + lane]) * static_cast<Sum> (b[i + lane]);

    Sum tail = 0;
    for (; i < n; ++i)
        tail += static_cast<Sum> (a[i]) * static_cast<Sum> (b[i]);

    // The grouping is part of the result, since floating-point addition is not associative;
    // reordering these terms can change the last bits.
    return ((partial[0] + partial[4]) + (partial[1] + partial[5]))
         + ((partial[2] + partial[6]) + (partial[3] + partial[7])) + tail;
}
} // namespace

namespace
{
// Eight running extremes in one vector register (two on a generic processor); a NaN never wins a
// comparison, so it is skipped.
template <bool findsMaximum>
VEXO_INLINE_INTO_CLONES float extreme (const float* source, int n) noexcept
{
    // The start value loses to every finite element, and it is what comes back when the run is
    // empty or holds nothing but NaN.
    constexpr float start = findsMaximum ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    const auto better = [] (float x, float current) { return findsMaximum ? x > current : x < current; };

#if defined(__GNUC__)
    using Lanes = float __attribute__ ((vector_size (32)));
    constexpr int lanes = 8;
    Lanes partial = { start, start, start, start, start, start, start, start };
    int i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        Lanes x;
        // memcpy loads the eight floats without requiring source + i to be 32-byte aligned, which
        // dereferencing a Lanes pointer would.
        std::memcpy (&x, source + i, sizeof (x));
        // On vector types the comparison and the choice work lane by lane, so each lane keeps its
        // own extreme.
        if constexpr (findsMaximum)
            partial = x > partial ? x : partial;
        else
            partial = x < partial ? x : partial;
    }

    float result = start;
    for (int lane = 0; lane < lanes; ++lane)
        result = better (partial[lane], result) ? partial[lane] : result;
#else
    float result = start;
    int i = 0;
#endif
    // Finishes the up to seven elements after the last whole block; in the branch without vector
    // types i is still 0 and this loop does the whole run.
    for (; i < n; ++i)
        result = better (source[i], result) ? source[i] : result;
    return result;
}
} // namespace

VEXO_AVX2_CLONES float maximum (const float* source, int n) noexcept
{
    return extreme<true> (source, n);
}

VEXO_AVX2_CLONES float minimum (const float* source, int n) noexcept
{
    return extreme<false> (source, n);
}

VEXO_AVX2_CLONES float l2Norm (const float* source, int n) noexcept
{
    // Squares in double do not overflow for large floats: 1e20 squared is 1e40, beyond the float
    // range but well inside that of double.
    return static_cast<float> (std::sqrt (sumOfProducts<float, double> (source, source, n)));
}

VEXO_AVX2_CLONES float dotProduct (const float* a, const float* b, int n) noexcept
{
    return sumOfProducts<float, float> (a, b, n);
}

VEXO_AVX2_CLONES double dotProduct (const double* a, const double* b, int n) noexcept
{
    return sumOfProducts<double, double> (a, b, n);
}

void reverse (const float* source, float* destination, int n) noexcept
{
    // The copying loop below would overwrite the second half before reading it when both pointers
    // are equal, so in place the elements are swapped instead. The max keeps the end from lying
    // before the start for a negative n.
    if (source == destination)
    {
        std::reverse (destination, destination + std::max (n, 0));
        return;
    }

    for (int i = 0; i < n; ++i)
        destination[i] = source[n - 1 - i];
}

VEXO_AVX2_CLONES void complexMultiply (const std::complex<float>* a, const std::complex<float>* b,
                                         std::complex<float>* destination, int n) noexcept
{
    // Written out on (real, imaginary) pairs: std::complex's operator* takes a slow library call to
    // handle infinities, which spectra of finite audio never hold.
    const auto* aParts = reinterpret_cast<const float*> (a);
    const auto* bParts = reinterpret_cast<const float*> (b);
    auto* destinationParts = reinterpret_cast<float*> (destination);
    for (int i = 0; i < n; ++i)
    {
        // All four parts are read before either result is stored, so the destination may be a or
        // b. For example (1 + 2i)(3 + 4i) gives 3 - 8 = -5 and 4 + 6 = 10.
        const float ar = aParts[2 * i], ai = aParts[2 * i + 1];
        const float br = bParts[2 * i], bi = bParts[2 * i + 1];
        destinationParts[2 * i] = ar * br - ai * bi;
        destinationParts[2 * i + 1] = ar * bi + ai * br;
    }
}

int downSample (const float* source, int sourceLength, float* destination, int factor, int phase) noexcept
{
    // A factor below 1 would never move the loop forward, and a negative phase would read before
    // the source.
    if (factor < 1 || phase < 0)
        return 0;

    int written = 0;
    // With length 10, factor 4 and phase 1 this takes indices 1, 5 and 9 and returns 3. The write
    // index never passes the read index, so in place works.
    for (int i = phase; i < sourceLength; i += factor)
        destination[written++] = source[i];
    return written;
}

void tone (float* destination, int n, float magnitude, float relativeFrequency, float phase) noexcept
{
    // The frequency is in cycles per sample: 0.25 with phase 0 gives magnitude, 0, -magnitude, 0,
    // apart from rounding. Each angle is computed from the index, so no error accumulates along
    // the run.
    const double step = 2.0 * M_PI * static_cast<double> (relativeFrequency);
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<float> (static_cast<double> (magnitude)
                                             * std::cos (step * i + static_cast<double> (phase)));
}

VEXO_AVX2_CLONES void convert (const float* source, double* destination, int n) noexcept
{
    // In place is impossible across element sizes; run backwards so a destination that starts where
    // the source starts is still safe.
    for (int i = n - 1; i >= 0; --i)
        destination[i] = static_cast<double> (source[i]);
}

VEXO_AVX2_CLONES void convert (const double* source, float* destination, int n) noexcept
{
    // Each value is rounded to float precision, so converting to float and back does not in
    // general restore the original double.
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<float> (source[i]);
}

namespace
{
#if defined(VEXO_X86)
// Two separate bits of the MXCSR register: the first flushes denormal results to zero, the second
// treats denormal inputs as zero.
constexpr unsigned flushToZeroBit = 0x8000;
constexpr unsigned denormalsAreZeroBit = 0x0040;
#elif defined(__aarch64__)
constexpr uint64_t flushToZeroBit = uint64_t { 1 } << 24; // FPCR.FZ also treats denormal inputs as zero

uint64_t readControlRegister() noexcept
{
    uint64_t value = 0;
    // volatile keeps the compiler from dropping the read or reusing an earlier one, so a mode
    // changed in between is seen.
    asm volatile ("mrs %0, fpcr" : "=r"(value));
    return value;
}
#endif
} // namespace

void enableFlushToZero() noexcept
{
#if defined(VEXO_X86)
    // The bits are OR-ed into the current value so that the rounding mode and exception masks stay
    // as they are. On processors covered by neither branch the function does nothing.
    _mm_setcsr (_mm_getcsr() | flushToZeroBit | denormalsAreZeroBit);
#elif defined(__aarch64__)
    const uint64_t value = readControlRegister() | flushToZeroBit;
    asm volatile ("msr fpcr, %0" : : "r"(value));
#endif
}

bool isFlushToZeroOn() noexcept
{
#if defined(VEXO_X86)
    return (_mm_getcsr() & flushToZeroBit) != 0;
#elif defined(__aarch64__)
    return (readControlRegister() & flushToZeroBit) != 0;
#else
    return false;
#endif
}

bool isDenormalsAreZeroOn() noexcept
{
#if defined(VEXO_X86)
    return (_mm_getcsr() & denormalsAreZeroBit) != 0;
#elif defined(__aarch64__)
    // One bit governs inputs and results here, so this answers the same as isFlushToZeroOn.
    return (readControlRegister() & flushToZeroBit) != 0;
#else
    return false;
#endif
}

const char* getCodePath() noexcept
{
#if defined(VEXO_X86) && defined(__GNUC__) && ! defined(__clang__) && defined(__ELF__)
    // Asks the processor, not the loops themselves. The condition above limits the question to GCC
    // builds for ELF systems on x86; elsewhere the answer is fixed.
    return __builtin_cpu_supports ("avx2") ? "avx2" : "generic";
#else
    return "generic";
#endif
}

void startUp() noexcept
{
#if defined(VEXO_X86) && defined(__GNUC__) && ! defined(__clang__)
    // The loader has resolved the clones already; this makes the processor model available to any
    // later query (getCodePath) even when it runs before other static initialisers.
    __builtin_cpu_init();
#endif
    // Affects only the thread that runs startUp; a thread already running keeps its own modes
    // until it calls enableFlushToZero itself.
    enableFlushToZero();
}
} // namespace vexo::audio::primitives
