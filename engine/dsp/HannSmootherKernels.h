#pragma once

namespace vexo::audio::kernels
{
/** The sums a Hann smoother keeps of a ring of samples: their sum and the real and imaginary part of
    their rotated bin, sum over m of past[m] · e^(−iθm), θ = 2π / L. */
struct HannSums
{
    double sum = 0.0;
    double real = 0.0;
    double imaginary = 0.0;
};

/** One channel's stretch of the Hann smoother between two wraps of its ring (see HannSmoother).

    The running sums are double and carried across calls; within a call the work goes eight samples
    at a time: each group's outputs are the sums at its start plus the group's own changes filtered
    by the window's first eight taps, and the sums advance by the group's totals. Inside a call
    everything is single precision, so the outputs match the direct convolution to a few float
    roundings. */
struct HannSmootherRun
{
    const float* input;
    float* output;
    int count;
    float* past;                // the ring at the run's first position: past[i] is replaced by input[i]
    const float* cosines;       // cos θm, from the run's first ring position
    const float* sines;         // sin θm
    const float* outputCosines; // cos θ(m + ½)
    const float* outputSines;   // sin θ(m + ½)
    const float* leadingTaps;   // 8 × 8: row k holds the window's first taps over L, shifted right by k
    double scale;               // 1 / L
    HannSums* running;          // of the whole ring
    HannSums* written;          // of the ring positions written since the ring's start
};

/** The four table pointers must be readable for count rounded up to a multiple of 8 (tables padded
    by 8 entries past the ring); count must not pass the ring's end. */
void smoothHannRun (const HannSmootherRun& run) noexcept;

/** Fills the 64 leadingTaps of a window of this length. */
void makeHannLeadingTaps (int length, float* leadingTaps) noexcept;
} // namespace vexo::audio::kernels
