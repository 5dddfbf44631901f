/*
 * Compares the audio engine's array primitives with plain scalar calculations or with values
 * worked out by hand. For element-wise operations, a table pairs a small adapter around the
 * primitive with a scalar reference, and nested loops run each pair over the lengths and offsets
 * on seeded random samples. Guard values next to the written range reveal writes outside it. The
 * other tests cover reductions, aligned memory, filling and copying, complex and sampling helpers,
 * and the denormal handling that is already on when the tests begin.
 */
#include "engine/audio/EmptySignal.h"
#include "engine/audio/VectorPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace primitives = vexo::audio::primitives;

namespace
{
// Inputs of awkward lengths at awkward offsets: the vectorised loops must get their scalar tails and
// unaligned starts right.
const int lengths[] = { 1, 3, 7, 15, 16, 17, 31, 33, 100 };
// Counted in floats, so offset 1 starts 4 bytes and offset 3 starts 12 bytes after the beginning
// of the vector's data.
const int offsets[] = { 0, 1, 3 };

// Equal seeds give equal samples, so tests that need two different operands pass two different
// seeds.
std::vector<float> randomSamples (size_t count, unsigned seed, float low = -2.0f, float high = 2.0f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (low, high);
    std::vector<float> samples (count);
    for (auto& sample : samples)
        sample = distribution (generator);
    return samples;
}

// One row of the table for operations with a single input. low and high bound the random input, so
// that a row can stay within the range where its function is well behaved.
struct UnaryCase
{
    const char* name;
    // Takes source, destination and count; the adapter supplies the constants, whose place in the
    // argument list differs between primitives.
    std::function<void (const float*, float*, int)> operation;
    std::function<float (float)> reference;
    float low, high;
};

// One row for operations with two inputs. reference takes its operands in the same order as
// operation, which matters for subtract.
struct BinaryCase
{
    const char* name;
    std::function<void (const float*, const float*, float*, int)> operation;
    std::function<float (float, float)> reference;
};
} // namespace

TEST (VectorPrimitives, UnaryOperationsMatchScalarOnOddLengthsOffsetsAndInPlace)
{
    // divideConstantBy and naturalLog get positive ranges, as zero would give an infinity and the
    // logarithm of a negative number is NaN. The clamps use replacement values that differ from
    // their limits, so the two cannot be confused: clampBelow turns 0.4 into -7, not into 0.5.
    const UnaryCase cases[] = {
        { "multiplyByConstant", [] (const float* s, float* d, int n) { primitives::multiplyByConstant (s, 1.5f, d, n); }, [] (float x) { return x * 1.5f; }, -2, 2 },
        { "addConstant", [] (const float* s, float* d, int n) { primitives::addConstant (s, -0.25f, d, n); }, [] (float x) { return x - 0.25f; }, -2, 2 },
        { "divideByConstant", [] (const float* s, float* d, int n) { primitives::divideByConstant (s, 3.0f, d, n); }, [] (float x) { return x / 3.0f; }, -2, 2 },
        { "divideConstantBy", [] (const float* s, float* d, int n) { primitives::divideConstantBy (s, 2.0f, d, n); }, [] (float x) { return 2.0f / x; }, 0.5f, 2 },
        { "abs", [] (const float* s, float* d, int n) { primitives::abs (s, d, n); }, [] (float x) { return std::fabs (x); }, -2, 2 },
        { "naturalLog", [] (const float* s, float* d, int n) { primitives::naturalLog (s, d, n); }, [] (float x) { return std::log (x); }, 0.01f, 4 },
        { "clampBelow", [] (const float* s, float* d, int n) { primitives::clampBelow (s, d, n, 0.5f, -7.0f); }, [] (float x) { return x < 0.5f ? -7.0f : x; }, -2, 2 },
        { "clampBothSides", [] (const float* s, float* d, int n) { primitives::clampBothSides (s, d, n, -1.0f, -9.0f, 1.0f, 9.0f); },
          [] (float x) { return x < -1.0f ? -9.0f : (x > 1.0f ? 9.0f : x); }, -2, 2 },
    };

    for (const auto& testCase : cases)
        for (int length : lengths)
            for (int offset : offsets)
            {
                SCOPED_TRACE (std::string (testCase.name) + " length " + std::to_string (length) + " offset " + std::to_string (offset));
                const auto input = randomSamples (static_cast<size_t> (length + offset), static_cast<unsigned> (length), testCase.low, testCase.high);
                // The extra element at the end stays at 123 unless the operation writes too far;
                // none of the references yields that value for its input range.
                std::vector<float> output (input.size() + 1, 123.0f);
                testCase.operation (input.data() + offset, output.data() + offset, length);

                // Source and destination are the same memory here, so a loop that read an element
                // again after writing it would give a different result.
                auto inPlace = input;
                testCase.operation (inPlace.data() + offset, inPlace.data() + offset, length);

                for (int i = 0; i < length; ++i)
                {
                    // Computed from input, since inPlace has already been overwritten.
                    const float expected = testCase.reference (input[static_cast<size_t> (offset + i)]);
                    // Allows a difference of four units in the last place, so a vectorised
                    // logarithm may round differently from std::log.
                    ASSERT_FLOAT_EQ (output[static_cast<size_t> (offset + i)], expected) << "at " << i;
                    ASSERT_FLOAT_EQ (inPlace[static_cast<size_t> (offset + i)], expected) << "in place at " << i;
                }
                EXPECT_EQ (output[static_cast<size_t> (offset + length)], 123.0f) << "wrote past the end";
            }
}

TEST (VectorPrimitives, BinaryOperationsMatchScalarOnOddLengthsAndOffsets)
{
    // subtract takes its first operand away from its second: a = 1 and b = 3 give 2.
    const BinaryCase cases[] = {
        { "add", [] (const float* a, const float* b, float* d, int n) { primitives::add (a, b, d, n); }, [] (float a, float b) { return a + b; } },
        { "multiply", [] (const float* a, const float* b, float* d, int n) { primitives::multiply (a, b, d, n); }, [] (float a, float b) { return a * b; } },
        { "subtract", [] (const float* a, const float* b, float* d, int n) { primitives::subtract (a, b, d, n); }, [] (float a, float b) { return b - a; } },
        { "minimumInPlace", [] (const float* a, const float* b, float* d, int n) {
              // The destination is also the second operand, so b is copied there first; b itself
              // is const and stays unchanged.
              primitives::copy (b, d, n);
              primitives::minimumInPlace (a, d, n);
          },
          [] (float a, float b) { return std::min (a, b); } },
    };

    for (const auto& testCase : cases)
        for (int length : lengths)
            for (int offset : offsets)
            {
                SCOPED_TRACE (std::string (testCase.name) + " length " + std::to_string (length) + " offset " + std::to_string (offset));
                const auto a = randomSamples (static_cast<size_t> (length + offset), 1);
                const auto b = randomSamples (static_cast<size_t> (length + offset), 2);
                std::vector<float> output (a.size() + 1, 123.0f);
                testCase.operation (a.data() + offset, b.data() + offset, output.data() + offset, length);
                for (int i = offset; i < offset + length; ++i)
                    ASSERT_FLOAT_EQ (output[static_cast<size_t> (i)], testCase.reference (a[static_cast<size_t> (i)], b[static_cast<size_t> (i)])) << "at " << i;
                // The last element lies at offset + length, just behind the written range.
                EXPECT_EQ (output.back(), 123.0f);
            }
}

TEST (VectorPrimitives, ReductionsOnOddLengths)
{
    for (int length : lengths)
    {
        SCOPED_TRACE (length);
        const auto a = randomSamples (static_cast<size_t> (length), 3);
        const auto b = randomSamples (static_cast<size_t> (length), 4);
        // The reference sums are kept in double, so their rounding error is far below the
        // tolerance given to the float versions.
        double dot = 0.0, squares = 0.0;
        // Both start values lie outside the sample range of -2 to 2, so the first sample replaces
        // them.
        float largest = -1e9f, smallest = 1e9f;
        for (size_t i = 0; i < a.size(); ++i)
        {
            dot += static_cast<double> (a[i]) * b[i];
            squares += static_cast<double> (a[i]) * a[i];
            largest = std::max (largest, a[i]);
            smallest = std::min (smallest, a[i]);
        }

        EXPECT_NEAR (primitives::dotProduct (a.data(), b.data(), length), dot, 1e-4);
        EXPECT_FLOAT_EQ (primitives::l2Norm (a.data(), length), static_cast<float> (std::sqrt (squares)));
        // Exact comparison is right here: a maximum or minimum picks one of the inputs and rounds
        // nothing.
        EXPECT_EQ (primitives::maximum (a.data(), length), largest);
        EXPECT_EQ (primitives::minimum (a.data(), length), smallest);

        // Widening float to double is exact, so the same reference sum applies, now with a much
        // tighter tolerance.
        const std::vector<double> da (a.begin(), a.end()), db (b.begin(), b.end());
        EXPECT_NEAR (primitives::dotProduct (da.data(), db.data(), length), dot, 1e-12);
    }

    // NaNs are skipped, in the vector body and in the tail alike.
    auto withNaNs = randomSamples (21, 8);
    // One NaN sits near the start and one just before the last sample. The minimum, -7, is that
    // last sample, so a loop that stopped at a NaN or kept it would miss the value.
    withNaNs[2] = withNaNs[19] = std::numeric_limits<float>::quiet_NaN();
    withNaNs[5] = 7.0f;
    withNaNs[20] = -7.0f;
    EXPECT_EQ (primitives::maximum (withNaNs.data(), 21), 7.0f);
    EXPECT_EQ (primitives::minimum (withNaNs.data(), 21), -7.0f);

    // An empty range gives the neutral value of the reduction: combining -infinity with another
    // maximum leaves that one unchanged. The null pointer must not be read when the count is 0.
    EXPECT_EQ (primitives::maximum (nullptr, 0), -std::numeric_limits<float>::infinity());
    EXPECT_EQ (primitives::minimum (nullptr, 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ (primitives::l2Norm (nullptr, 0), 0.0f);
}

TEST (VectorPrimitives, AllocatesAlignedBlocks)
{
    // The sizes lie on both sides of the 64-byte alignment, and a request for 0 bytes must still
    // return a non-null block.
    for (size_t bytes : { size_t { 0 }, size_t { 1 }, size_t { 63 }, size_t { 65 }, size_t { 4000 } })
    {
        void* block = primitives::allocateAligned (bytes);
        ASSERT_NE (block, nullptr);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (block) % 64, 0u);
        // Writes the full requested size, so that a block that is too short can be noticed by a
        // memory checker.
        std::memset (block, 0, bytes);
        primitives::freeAligned (block);
    }
    // Freeing null has to be harmless, as it is with std::free.
    primitives::freeAligned (nullptr);
}

TEST (VectorPrimitives, FillsCopiesAndReverses)
{
    std::vector<float> samples (17, 5.0f);
    // Fills indices 1 to 15; the elements at 0 and 16 act as guards on both sides.
    primitives::set (0.5f, samples.data() + 1, 15);
    EXPECT_EQ (samples[0], 5.0f);
    EXPECT_EQ (samples[15], 0.5f);
    EXPECT_EQ (samples[16], 5.0f);
    primitives::zero (samples.data(), 16);
    EXPECT_EQ (samples[15], 0.0f);
    EXPECT_EQ (samples[16], 5.0f);

    // Overlapping copy behaves like memmove.
    std::vector<float> run { 1, 2, 3, 4, 5 };
    // Copying forwards one element at a time would spread the first value and give 1, 1, 1, 1, 1.
    primitives::copy (run.data(), run.data() + 1, 4);
    EXPECT_EQ (run, (std::vector<float> { 1, 1, 2, 3, 4 }));

    for (int length : lengths)
    {
        const auto input = randomSamples (static_cast<size_t> (length), 5);
        std::vector<float> reversed (input.size()), inPlace = input;
        primitives::reverse (input.data(), reversed.data(), length);
        // In place, each value has to be saved before its mirror position is overwritten; with an
        // odd length the middle one stays put.
        primitives::reverse (inPlace.data(), inPlace.data(), length);
        const std::vector<float> expected (input.rbegin(), input.rend());
        EXPECT_EQ (reversed, expected);
        EXPECT_EQ (inPlace, expected);
    }
}

TEST (VectorPrimitives, ComplexMultiplyDownSampleToneAndConversion)
{
    // These values are small and exactly representable, so products can be compared exactly
    // whatever the order of operations: (1 + 2i)(3 - i) = 5 + 5i.
    const std::vector<std::complex<float>> a { { 1, 2 }, { -3, 0.5f }, { 0, 1 } };
    const std::vector<std::complex<float>> b { { 3, -1 }, { 2, 2 }, { 0, 1 } };
    std::vector<std::complex<float>> product (3);
    primitives::complexMultiply (a.data(), b.data(), product.data(), 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (product[i], a[i] * b[i]);

    const std::vector<float> ramp { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    std::vector<float> decimated (10, -1.0f);
    // Takes every fourth sample from index 1, which is 1, 5 and 9, and returns how many were
    // written. The -1 checked below shows that nothing follows them.
    EXPECT_EQ (primitives::downSample (ramp.data(), 10, decimated.data(), 4, 1), 3);
    EXPECT_EQ (decimated[0], 1.0f);
    EXPECT_EQ (decimated[1], 5.0f);
    EXPECT_EQ (decimated[2], 9.0f);
    EXPECT_EQ (decimated[3], -1.0f);
    // Factor 3 from index 0 picks 0, 3, 6 and 9, so four samples.
    EXPECT_EQ (primitives::downSample (ramp.data(), 10, decimated.data(), 3, 0), 4);
    // The start index 3 is already past the two input samples, so the result is empty.
    EXPECT_EQ (primitives::downSample (ramp.data(), 2, decimated.data(), 4, 3), 0);

    std::vector<float> wave (9);
    // The frequency is in cycles per sample and the phase in radians: 0.125 repeats after 8
    // samples, so the ninth equals the first.
    primitives::tone (wave.data(), 9, 2.0f, 0.125f, 0.5f);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (wave[static_cast<size_t> (i)], 2.0 * std::cos (2.0 * M_PI * 0.125 * i + 0.5), 1e-6);

    const std::vector<float> original = randomSamples (19, 6);
    std::vector<double> widened (19);
    std::vector<float> narrowed (19);
    // Every float has an exact double, so the way there and back has to restore the samples bit
    // for bit.
    primitives::convert (original.data(), widened.data(), 19);
    primitives::convert (widened.data(), narrowed.data(), 19);
    EXPECT_EQ (narrowed, original);
    EXPECT_EQ (widened[7], static_cast<double> (original[7]));
}

TEST (VectorPrimitives, ModuleStartUpLeavesFlushToZeroAndDenormalsAreZeroOnTheLoadingThread)
{
    // Linking the empty signal links the start-up that ran before main on this thread.
    ASSERT_EQ (vexo::audio::emptySignal.numChannels, 0);
    // Flush-to-zero concerns results and denormals-are-zero concerns inputs. They are separate
    // modes, so each is queried and then also shown by a calculation.
    EXPECT_TRUE (primitives::isFlushToZeroOn());
    EXPECT_TRUE (primitives::isDenormalsAreZeroOn());

    // volatile forces the arithmetic to happen at run time; a result folded by the compiler would
    // not show the thread's mode.
    volatile float denormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    volatile float scaled = denormal * 1.0f;
    EXPECT_EQ (scaled, 0.0f) << "denormal input was not treated as zero";
    // The smallest normal float. Both factors below are normal and only their product is denormal,
    // so this isolates the flushing of results.
    volatile float tiny = std::numeric_limits<float>::min();
    volatile float underflow = tiny * 0.5f;
    EXPECT_EQ (underflow, 0.0f) << "denormal result was not flushed";

    // Which path runs depends on the machine, so both names are accepted. Holding it as
    // std::string makes == compare characters.
    const std::string path = primitives::getCodePath();
    EXPECT_TRUE (path == "avx2" || path == "generic") << path;
}
