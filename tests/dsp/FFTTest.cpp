/*
 * Checks the FFT on signals whose spectra are known and on round trips. A real signal of N samples
 * has N / 2 + 1 bins per channel, and neither direction scales, so forward followed by inverse
 * multiplies the input by N. The object sets itself up for the size of each call, so one instance
 * can serve changing sizes, while shapes that don't fit together throw.
 */
#include "engine/dsp/FFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>

namespace
{
using vexo::audio::FFT;
using vexo::audio::Signal;

Signal<float> randomSignal (int channels, int samples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    Signal<float> x (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            x.getWritePointer (c)[i] = uniform (random);
    return x;
}
} // namespace

TEST (FFT, RoundTripOfEveryChannelGivesSizeTimesInput)
{
    FFT fft;
    const Signal<float> input = randomSignal (3, 256, 1);
    Signal<std::complex<float>> spectrum (3, 129);
    Signal<float> output (3, 256);

    fft.forward (input, spectrum);
    fft.inverse (spectrum, output);

    // Dividing by 256 is left to the caller; the tolerance applies to the values before that
    // division.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (output.getReadPointer (c)[i], 256.0f * input.getReadPointer (c)[i], 2e-4f)
                << "channel " << c << " sample " << i;
}

TEST (FFT, ConstantHasOnlyADcBinAndToneLandsInItsBin)
{
    FFT fft;
    Signal<std::complex<float>> spectrum (2, 5);
    // Both channels start as the constant 1; the loop below then replaces channel 1 with the tone.
    Signal<float> input (2, 8, 1.0f);
    for (int i = 0; i < 8; ++i)
        input.getWritePointer (1)[i] = std::sin (2.0f * float (M_PI) * 3.0f * float (i) / 8.0f);

    fft.forward (input, spectrum);

    for (int k = 0; k < 5; ++k)
    {
        EXPECT_NEAR (std::abs (spectrum.getReadPointer (0)[k] - std::complex<float> (k == 0 ? 8.0f : 0.0f)), 0.0f, 1e-5f);
        // sin at bin 3 of 8: -4i in bin 3, nothing elsewhere
        const std::complex<float> expected = k == 3 ? std::complex<float> (0.0f, -4.0f) : 0.0f;
        EXPECT_NEAR (std::abs (spectrum.getReadPointer (1)[k] - expected), 0.0f, 1e-5f) << "bin " << k;
    }
}

TEST (FFT, SetsItselfUpForEachNewSize)
{
    FFT fft;
    // Has the 257 bins that 512 samples need. The first transform fills only 129 of them, so a
    // spectrum larger than needed is accepted.
    Signal<std::complex<float>> spectrum (1, 257);
    fft.forward (randomSignal (1, 256, 2), spectrum);
    EXPECT_EQ (fft.getSize(), 256);

    fft.forward (randomSignal (1, 512, 3), spectrum);
    EXPECT_EQ (fft.getSize(), 512);

    Signal<std::complex<float>> smallSpectrum (1, 129);
    // The constant 0.5 over 256 samples puts 256 · 0.5 = 128 into bin 0, and the unscaled inverse
    // turns that into 128 at every sample.
    fft.forward (Signal<float> (1, 256, 0.5f), smallSpectrum);
    // Switches the object to 512 in between, so the inverse below has to set itself up for 256
    // again.
    fft.forward (randomSignal (1, 512, 4), spectrum);
    Signal<float> output (1, 256);
    fft.inverse (smallSpectrum, output);
    EXPECT_EQ (fft.getSize(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (output.getReadPointer (0)[i], 128.0f, 1e-3f);

    fft.release();
    EXPECT_FALSE (fft.isSetUp());
    EXPECT_EQ (fft.getSize(), 0);
}

TEST (FFT, RejectsShapesItCannotTransformInto)
{
    FFT fft;
    Signal<std::complex<float>> spectrum (1, 129);
    // 129 bins would be enough for the 51 that 100 samples give, so it is the length itself that
    // is refused. The next two calls fail for too few bins (257 needed) and too few spectrum
    // channels.
    EXPECT_THROW (fft.forward (Signal<float> (1, 100, 0.0f), spectrum), std::invalid_argument);
    EXPECT_THROW (fft.forward (Signal<float> (1, 512, 0.0f), spectrum), std::invalid_argument);
    EXPECT_THROW (fft.forward (Signal<float> (2, 256, 0.0f), spectrum), std::invalid_argument);

    // 129 bins belong to 256 samples, twice what this output can take.
    Signal<float> shortOutput (1, 128);
    EXPECT_THROW (fft.inverse (spectrum, shortOutput), std::invalid_argument);

    Signal<float> untouched (1, 4, 7.0f);
    // An empty spectrum is no error: the call returns and leaves the output as it was.
    fft.inverse (Signal<std::complex<float>>(), untouched);
    EXPECT_EQ (untouched.getReadPointer (0)[0], 7.0f);
}
