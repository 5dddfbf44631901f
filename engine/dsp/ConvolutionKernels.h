#pragma once

#include <cstddef>

namespace vexo::audio::kernels
{
/** destination[i] = sum over j < numTaps of samples[i + j]·taps[j], for i < count: the direct part of
    a convolution whose taps are stored in reverse. Summed in single precision, taps in order. */
void slidingDotProducts (const float* samples, const float* taps, int numTaps, float* destination, int count) noexcept;

/** One block of polyphase resampling for every channel. Channel c reads its queued input from samples +
    c × sampleStride and writes count outputs from destination + c × destinationStride. For output k < count,
    with p = rows × position (position starting at startPosition and growing by step per output): the value
    at table phase m = floor(p), i.e. the dot product of the channel's samples[m / rows …] with table row
    m mod rows over numTaps taps, or samples[m / rows + numTaps / 2] when that row is zeroPhase; with
    interpolate, phase m and m + 1 weighted by (float) (p − m). Rows lie tableStride elements apart.
    Single precision; the whole-factor paths add the samples of mirrored taps before multiplying, so they
    agree with the plain dot product to float rounding. */
struct ResamplingBlock
{
    const float* samples;
    std::ptrdiff_t sampleStride;
    float* destination;
    std::ptrdiff_t destinationStride;
    int numChannels;
    const float* table;
    int tableStride;
    int numTaps;
    int rows;
    int zeroPhase;
    double startPosition;
    double step;
    int count;
    bool interpolate;
};

/** What resample works out from a table before filtering with it, made once for each design of the table by
    prepareResampling: for whole-factor up-sampling by 2 or 4, the sums of its mirrored rows; for whole-factor
    down-sampling, its significant taps in runs over de-interleaved phases, paired where they mirror. Fixed in
    size, so making one allocates nothing. */
struct ResamplingPlan
{
    static constexpr int maximumTapPairs = 128;
    static constexpr int maximumLooseTaps = 2;
    static constexpr int maximumFactor = 8;
    static constexpr int maximumPhaseTaps = 128;
    static constexpr int maximumRuns = 64;

    /** Rows that mirror each other: row F − r is row r reversed about mirror, row F / 2 mirrors itself, row 0
        is the plain copy at centre. */
    struct MirroredRows
    {
        int rows = 0; // 0: none
        int numTaps = 0;
        int mirror = 0;
        int firstPaired = 0; // taps 0 … firstPaired − 1 have no partner
        int numTapPairs = 0; // taps i and mirror − i, i = firstPaired … firstPaired + numTapPairs − 1
        int centre = 0;
        float means[maximumTapPairs];           // rows 1 and 3: half the sum of a tap and its partner
        float halfDifferences[maximumTapPairs]; // and half their difference
        float middle[maximumTapPairs];          // row F / 2
        float loose[4][maximumLooseTaps];
    };

    /** Taps whose samples lie next to each other in one phase stream (tap n at first + n) and, for mirrored
        pairs, in reverse order in another (its partner at second − n); offsets into the de-interleaved streams. */
    struct TapRun
    {
        int firstCoefficient;
        int length;
        int first;
        int second; // −1 for single taps
    };

    struct Decimation
    {
        int factor = 0; // 0: none
        int numTaps = 0;
        int numRuns = 0;
        float coefficients[maximumFactor * maximumPhaseTaps];
        TapRun runs[maximumRuns];
        /** How far past an output's first sample each phase stream is read. */
        int phaseReach[maximumFactor] = {};
    };

    MirroredRows mirroredRows;
    Decimation decimation;
};

/** Makes the plan of a table as ResamplingBlock describes it, for the step it will run at. */
void prepareResampling (ResamplingPlan& plan, const float* table, int tableStride, int numTaps, int rows, int zeroPhase,
                        double step) noexcept;

/** Resamples the block with the plan made for its table (without one that fits, the plain loops run); returns
    the position after the last output. */
double resample (const ResamplingBlock& block, const ResamplingPlan& plan) noexcept;
} // namespace vexo::audio::kernels
