#pragma once

#include <complex>
#include <cstddef>

/** Element-wise operations over one contiguous run of samples (one channel). Counts are element
    counts; every operation may run in place (destination equal to a source). Plain loops that the
    compiler vectorises; the hot ones are built for AVX2 and a generic processor, and the loader picks
    the variant once. Counts of 0 or less do nothing. */
namespace vexo::audio::primitives
{
/** Alignment of every block from allocateAligned, and of every signal channel row. */
constexpr size_t alignment = 64;

/** A 64-byte aligned block of at least numBytes bytes, or nullptr when out of memory. */
void* allocateAligned (size_t numBytes) noexcept;

/** Frees a block from allocateAligned; nullptr does nothing. */
void freeAligned (void* block) noexcept;

void set (float value, float* destination, int n) noexcept;
void set (double value, double* destination, int n) noexcept;
void zero (float* destination, int n) noexcept;
void zero (double* destination, int n) noexcept;
void zero (std::complex<float>* destination, int n) noexcept;

/** Copies numBytes bytes; the ranges may overlap. */
void copyBytes (const void* source, void* destination, size_t numBytes) noexcept;

/** Copies n elements; the ranges may overlap. */
template <typename Element>
void copy (const Element* source, Element* destination, int n) noexcept
{
    if (n > 0)
        copyBytes (source, destination, static_cast<size_t> (n) * sizeof (Element));
}

/** destination = source · constant */
void multiplyByConstant (const float* source, float constant, float* destination, int n) noexcept;
void multiplyByConstant (const double* source, double constant, double* destination, int n) noexcept;
/** destination = source + constant */
void addConstant (const float* source, float constant, float* destination, int n) noexcept;
/** destination = source / constant */
void divideByConstant (const float* source, float constant, float* destination, int n) noexcept;
/** destination = constant / source */
void divideConstantBy (const float* source, float constant, float* destination, int n) noexcept;

/** destination = a + b */
void add (const float* a, const float* b, float* destination, int n) noexcept;
/** destination = a · b */
void multiply (const float* a, const float* b, float* destination, int n) noexcept;
/** destination = minuend − subtrahend; note the order: the value subtracted comes first. */
void subtract (const float* subtrahend, const float* minuend, float* destination, int n) noexcept;

void abs (const float* source, float* destination, int n) noexcept;
/** Natural logarithm: 0 gives minus infinity, a negative element NaN. */
void naturalLog (const float* source, float* destination, int n) noexcept;

/** value where x < level, else x. */
void clampBelow (const float* source, float* destination, int n, float level, float value) noexcept;
/** lowValue where x < lowLevel, highValue where x > highLevel, else x (NaN passes unchanged). */
void clampBothSides (const float* source, float* destination, int n,
                     float lowLevel, float lowValue, float highLevel, float highValue) noexcept;

/** inOut = min (source, inOut) element by element. */
void minimumInPlace (const float* source, float* inOut, int n) noexcept;

/** Largest element; minus infinity when n is 0. NaN elements are skipped. */
float maximum (const float* source, int n) noexcept;
/** Smallest element; plus infinity when n is 0. NaN elements are skipped. */
float minimum (const float* source, int n) noexcept;

/** Square root of the sum of squares, summed in double precision. */
float l2Norm (const float* source, int n) noexcept;

/** Sum of a · b, in the precision of the elements. */
float dotProduct (const float* a, const float* b, int n) noexcept;
double dotProduct (const double* a, const double* b, int n) noexcept;

/** destination[i] = source[n − 1 − i]; source and destination are the same or do not overlap. */
void reverse (const float* source, float* destination, int n) noexcept;

/** Element-wise complex product. */
void complexMultiply (const std::complex<float>* a, const std::complex<float>* b,
                      std::complex<float>* destination, int n) noexcept;

/** Writes source[phase], source[phase + factor], … (indices below sourceLength) and returns how many
    were written. factor ≥ 1, 0 ≤ phase < factor. */
int downSample (const float* source, int sourceLength, float* destination, int factor, int phase) noexcept;

/** destination[i] = magnitude · cos (2π · relativeFrequency · i + phase), computed in double
    precision. */
void tone (float* destination, int n, float magnitude, float relativeFrequency, float phase) noexcept;

void convert (const float* source, double* destination, int n) noexcept;
void convert (const double* source, float* destination, int n) noexcept;

/** Start-up, once when the module loads: settles the code path for this processor, then switches
    flush-to-zero and denormals-are-zero on for the calling thread, which keeps them. */
void startUp() noexcept;

/** "avx2" or "generic": the variant the loader chose for the vectorised loops. */
const char* getCodePath() noexcept;

/** Switches flush-to-zero and denormals-are-zero on for the calling thread. */
void enableFlushToZero() noexcept;

/** The calling thread's floating-point modes. */
bool isFlushToZeroOn() noexcept;
bool isDenormalsAreZeroOn() noexcept;
} // namespace vexo::audio::primitives
