/*
 * Checks the real FFT primitives against a direct sum in double precision, then feeds the spectrum
 * to the inverse and expects the input back, scaled by the transform size. The caller supplies the
 * memory: sizes are asked for first, a description is set up in buffers of those sizes, and both
 * directions then share it and one work buffer.
 */
#include "engine/dsp/RealFftPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
using vexo::audio::primitives::RealFftDescription;

struct AlignedBytes
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the count is rounded up
    // to 64 and then given 128 bytes of slack: 100 becomes 128 + 128 = 256.
    explicit AlignedBytes (size_t bytes) : data (std::aligned_alloc (64, (bytes + 63) / 64 * 64 + 128)) {}
    ~AlignedBytes() { std::free (data); }
    AlignedBytes (const AlignedBytes&) = delete;
    AlignedBytes& operator= (const AlignedBytes&) = delete;
    template <typename T> T* as (size_t byteOffset = 0) { return reinterpret_cast<T*> (static_cast<char*> (data) + byteOffset); }
    void* data;
};

struct Transform
{
    explicit Transform (int order)
        : sizes (vexo::audio::primitives::realFftGetSizes (order)),
          descriptionMemory (sizes.descriptionBytes), setup (sizes.setupBytes), work (sizes.workBytes),
          description (vexo::audio::primitives::realFftInit (order, descriptionMemory.data, setup.data))
    {
    }

    // Members are initialised in declaration order: the sizes must come before the buffers, and
    // the buffers before the description built in them.
    vexo::audio::primitives::RealFftSizes sizes;
    AlignedBytes descriptionMemory, setup, work;
    RealFftDescription* description;
};

// Sums each bin from its definition, in time quadratic in the size. Only bins 0 to size / 2 are
// formed, as the others of a real signal are their conjugates.
std::vector<std::complex<double>> directDft (const float* x, int size)
{
    std::vector<std::complex<double>> bins (size_t (size / 2 + 1));
    for (int k = 0; k <= size / 2; ++k)
        for (int t = 0; t < size; ++t)
            bins[size_t (k)] += double (x[t]) * std::polar (1.0, -2.0 * M_PI * double (k) * t / size);
    return bins;
}
} // namespace

// Every order from 1 sample to the convolution's sizes, on aligned arrays and on arrays that start
// one element off (the library's vector code must not be handed those).
TEST (RealFftPrimitives, ForwardMatchesDftAndInverseReturnsSizeTimesInput)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (int order = 0; order <= 12; ++order)
        for (size_t misalignment : { size_t (0), sizeof (float) })
        {
            SCOPED_TRACE (testing::Message() << "order " << order << " offset " << misalignment);
            const int size = 1 << order;
            Transform transform (order);
            ASSERT_NE (transform.description, nullptr);

            AlignedBytes input (sizeof (float) * size_t (size) + 64), output (sizeof (float) * size_t (size) + 64);
            // The extra 64 bytes leave room for the shifted start, so the last element still lies
            // inside the buffer.
            AlignedBytes spectrumBytes (sizeof (std::complex<float>) * size_t (size / 2 + 1) + 64);
            auto* x = input.as<float> (misalignment);
            auto* y = output.as<float> (misalignment);
            auto* spectrum = spectrumBytes.as<std::complex<float>> (misalignment);
            for (int i = 0; i < size; ++i)
                x[i] = uniform (random);

            vexo::audio::primitives::realFftForward (x, spectrum, *transform.description, transform.work.data);
            const auto expected = directDft (x, size);
            // Rounding error grows with size and order, so the tolerance does too: at order 12 it
            // is 1e-6 * 4096 * 13, about 0.053.
            const double tolerance = 1e-6 * size * (order + 1);
            for (int k = 0; k <= size / 2; ++k)
            {
                EXPECT_NEAR (spectrum[k].real(), expected[size_t (k)].real(), tolerance) << "bin " << k;
                EXPECT_NEAR (spectrum[k].imag(), expected[size_t (k)].imag(), tolerance) << "bin " << k;
            }
            EXPECT_EQ (spectrum[0].imag(), 0.0f);
            EXPECT_EQ (spectrum[size / 2].imag(), 0.0f);

            const std::vector<std::complex<float>> before (spectrum, spectrum + size / 2 + 1);
            vexo::audio::primitives::realFftInverse (spectrum, y, *transform.description, transform.work.data);
            for (int i = 0; i < size; ++i)
                EXPECT_NEAR (y[i], float (size) * x[i], 1e-5 * size * (order + 1)) << "sample " << i;
            EXPECT_EQ (before, std::vector<std::complex<float>> (spectrum, spectrum + size / 2 + 1))
                << "the inverse must leave its source alone";
        }
}

TEST (RealFftPrimitives, InverseIgnoresImaginaryPartsOfTheRealBins)
{
    Transform transform (3);
    std::vector<std::complex<float>> spectrum (5);
    // The inverse does not divide by the size, so a real part of 8 in bin 0 alone makes each of
    // the 8 samples 8. The imaginary parts in bins 0 and 4 must leave no trace.
    spectrum[0] = { 8.0f, 5.0f };
    spectrum[4] = { 0.0f, -3.0f };
    std::vector<float> output (8);
    vexo::audio::primitives::realFftInverse (spectrum.data(), output.data(), *transform.description, transform.work.data);
    for (float sample : output)
        EXPECT_FLOAT_EQ (sample, 8.0f);
}

TEST (RealFftPrimitives, RejectsOrdersOutOfRange)
{
    AlignedBytes memory (4096);
    EXPECT_EQ (vexo::audio::primitives::realFftInit (-1, memory.data, memory.data), nullptr);
    EXPECT_EQ (vexo::audio::primitives::realFftInit (31, memory.data, memory.data), nullptr);
}
