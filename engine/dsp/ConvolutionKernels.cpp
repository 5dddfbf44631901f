#include "engine/dsp/ConvolutionKernels.h"

#include "engine/audio/CloneTargets.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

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

/** The position after count outputs of the whole-factor paths. Their steps and positions are multiples of a
    power of two (1 / rows, or a whole step from a whole position) well below 2^52 of it, so every partial sum
    is exact and the product equals what the general loop's sum gives, bit for bit. */
double positionAfter (double position, double step, int count) noexcept
{
    return position + double (count) * step;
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

/** Up-sampling by the table's factor whose rows mirror each other, as a windowed sinc's rows do: row
    rows − r is row r reversed about mirror = 2 × (numTaps / 2) + 1 (tap j of the one is tap mirror − j of
    the other), row rows / 2 mirrors itself, and row 0 is the plain copy. Over a pair of mirrored taps with
    S = x[i] + x[mirror − i] and D = x[i] − x[mirror − i], a pair of rows takes one sum of the taps' mean
    times S, P, and one of their half difference times D, Q: row r is P + Q and row rows − r is P − Q, plus
    the first taps, which have no partner. Half the multiply-adds of the rows' own sums, and the same S serve
    the middle row. The outputs of one input position lie next to each other, so each position's rows are
    interleaved in registers and stored together. Factors 2 and 4: one middle row, at most one pair. */
using MirroredRows = ResamplingPlan::MirroredRows;

/** A count as an array bound, which is a size_t: one cast here instead of a sign-conversion warning at each. */
constexpr size_t slotsFor (int count) noexcept
{
    return static_cast<size_t> (count);
}

/** The sums of the mirrored rows from the table; rows stays 0 when it has another shape. */
void prepareMirroredRows (MirroredRows& folded, const float* table, int tableStride, int numTaps, int rows, int zeroPhase) noexcept
{
    folded.rows = 0;
    if ((rows != 2 && rows != 4) || zeroPhase != 0 || numTaps < 4)
        return;
    folded.numTaps = numTaps;
    folded.mirror = 2 * (numTaps / 2) + 1;
    folded.firstPaired = folded.mirror - numTaps + 1;
    folded.numTapPairs = (folded.mirror - 1) / 2 - folded.firstPaired + 1;
    folded.centre = numTaps / 2;
    if (folded.numTapPairs > ResamplingPlan::maximumTapPairs || folded.firstPaired > ResamplingPlan::maximumLooseTaps)
        return;

    auto row = [table, tableStride] (int r) { return table + static_cast<std::ptrdiff_t> (r) * tableStride; };
    for (int r = 1; r < rows; ++r)
        for (int j = folded.firstPaired; j < numTaps; ++j)
            if (row (rows - r)[j] != row (r)[folded.mirror - j])
                return;

    for (int n = 0; n < folded.numTapPairs; ++n)
    {
        const int i = folded.firstPaired + n;
        if (rows == 4)
        {
            const double tap = row (1)[i], partner = row (1)[folded.mirror - i];
            folded.means[n] = float (0.5 * (tap + partner));
            folded.halfDifferences[n] = float (0.5 * (tap - partner));
        }
        folded.middle[n] = row (rows / 2)[i];
    }
    for (int r = 1; r < rows; ++r)
        for (int j = 0; j < folded.firstPaired; ++j)
            folded.loose[r][j] = row (r)[j];
    folded.rows = rows;
}

/** rows × 8 outputs of eight consecutive input positions, row by row (lane = position), stored position by
    position. */
template <int rows>
__attribute__ ((always_inline)) inline void storeInterleaved (const Float8 (&rowValues)[slotsFor (rows)], float* destination) noexcept
{
    typedef int Indexes __attribute__ ((vector_size (32)));
    const Indexes lowHalves { 0, 8, 1, 9, 2, 10, 3, 11 }, highHalves { 4, 12, 5, 13, 6, 14, 7, 15 };
    if constexpr (rows == 4)
    {
        // Pairs of rows side by side, then the four rows of two positions, then whole positions.
        const Float8 low01 = __builtin_shuffle (rowValues[0], rowValues[1], lowHalves);
        const Float8 high01 = __builtin_shuffle (rowValues[0], rowValues[1], highHalves);
        const Float8 low23 = __builtin_shuffle (rowValues[2], rowValues[3], lowHalves);
        const Float8 high23 = __builtin_shuffle (rowValues[2], rowValues[3], highHalves);
        const Indexes firstTwo { 0, 1, 8, 9, 2, 3, 10, 11 }, lastTwo { 4, 5, 12, 13, 6, 7, 14, 15 };
        const Float8 positions[4] = { __builtin_shuffle (low01, low23, firstTwo), __builtin_shuffle (low01, low23, lastTwo),
                                      __builtin_shuffle (high01, high23, firstTwo), __builtin_shuffle (high01, high23, lastTwo) };
        std::memcpy (destination, positions, sizeof (positions));
    }
    else
    {
        static_assert (rows == 2, "mirrored rows at factors 2 and 4");
        const Float8 positions[2] = { __builtin_shuffle (rowValues[0], rowValues[1], lowHalves),
                                      __builtin_shuffle (rowValues[0], rowValues[1], highHalves) };
        std::memcpy (destination, positions, sizeof (positions));
    }
}

/** Input positions per group of mirroredGroup: enough independent sums to keep the multiply-adds busy. */
template <int rows>
constexpr int mirroredVectors = rows == 2 ? 4 : 2;

/** Every row at positions 0 … 8 × mirroredVectors − 1 of window (position t reads window[t …]), stored from
    destination on, rows interleaved. */
template <int rows>
__attribute__ ((always_inline)) inline void mirroredGroup (const MirroredRows& folded, const float* window, float* destination) noexcept
{
    constexpr int vectors = mirroredVectors<rows>;
    constexpr bool hasPair = rows == 4; // rows 1 and 3
    Float8 sums[slotsFor (vectors)] = {}, differences[slotsFor (vectors)] = {}, middle[slotsFor (vectors)] = {};
    const float* near = window + folded.firstPaired;
    const float* far = window + folded.mirror - folded.firstPaired;
    for (int n = 0; n < folded.numTapPairs; ++n, ++near, --far)
    {
        Float8 s[slotsFor (vectors)], d[slotsFor (vectors)];
        for (int v = 0; v < vectors; ++v)
        {
            Float8 a, b;
            load (a, near + 8 * v);
            load (b, far + 8 * v);
            s[v] = a + b;
            if constexpr (hasPair)
                d[v] = a - b;
        }
        if constexpr (hasPair)
        {
            const float mean = folded.means[n], halfDifference = folded.halfDifferences[n];
            for (int v = 0; v < vectors; ++v)
            {
                sums[v] += s[v] * mean;
                differences[v] += d[v] * halfDifference;
            }
        }
        const float tap = folded.middle[n];
        for (int v = 0; v < vectors; ++v)
            middle[v] += s[v] * tap;
    }

    for (int v = 0; v < vectors; ++v)
    {
        Float8 rowValues[slotsFor (rows)];
        load (rowValues[0], window + folded.centre + 8 * v);
        if constexpr (hasPair)
        {
            rowValues[1] = sums[v] + differences[v];
            rowValues[3] = sums[v] - differences[v];
        }
        rowValues[rows / 2] = middle[v];
        for (int j = 0; j < folded.firstPaired; ++j)
        {
            Float8 x;
            load (x, window + j + 8 * v);
            for (int r = 1; r < rows; ++r)
                rowValues[r] += x * folded.loose[r][j];
        }
        storeInterleaved<rows> (rowValues, destination + 8 * rows * v);
    }
}

/** Whole-factor up-sampling of every channel (see resample) with mirrored rows, or false (nothing written)
    when too few outputs come for a whole group. The whole groups of positions go through mirroredGroup, the
    outputs before and after them one by one. */
template <int rows>
__attribute__ ((always_inline)) inline bool upsampleMirrored (const ResamplingBlock& block, const MirroredRows& folded,
                                                            long long firstPhase) noexcept
{
    constexpr int groupPositions = 8 * mirroredVectors<rows>;
    const long long firstPosition = (firstPhase + rows - 1) / rows;
    const long long endPosition = (firstPhase + block.count) / rows;
    const long long groups = (endPosition - firstPosition) / groupPositions;
    if (groups < 1)
        return false;

    const int first = int (firstPosition * rows - firstPhase);
    const int end = first + int (groups * groupPositions * rows);
    for (int c = 0; c < block.numChannels; ++c)
    {
        const float* samples = block.samples + c * block.sampleStride;
        float* destination = block.destination + c * block.destinationStride;
        for (long long g = 0; g < groups; ++g)
            mirroredGroup<rows> (folded, samples + firstPosition + g * groupPositions, destination + first + g * groupPositions * rows);
        for (int k = 0; k < first; ++k)
            destination[k] = phaseValue (samples, block.table, block.tableStride, block.numTaps, rows, block.zeroPhase, firstPhase + k);
        for (int k = end; k < block.count; ++k)
            destination[k] = phaseValue (samples, block.table, block.tableStride, block.numTaps, rows, block.zeroPhase, firstPhase + k);
    }
    return true;
}

/** Whole-factor up-sampling of every channel (see resample). */
__attribute__ ((always_inline)) inline void upsample (const ResamplingBlock& block, const ResamplingPlan& plan) noexcept
{
    const int rows = block.rows;
    const auto firstPhase = static_cast<long long> (double (rows) * block.startPosition);
    const MirroredRows& folded = plan.mirroredRows;
    if (folded.rows == rows && folded.numTaps == block.numTaps
        && ((rows == 2 && upsampleMirrored<2> (block, folded, firstPhase)) || (rows == 4 && upsampleMirrored<4> (block, folded, firstPhase))))
        return;

    // The outputs that share a row read consecutive input windows, so each row is one sliding dot product
    // over them, written every rows-th output.
    for (int c = 0; c < block.numChannels; ++c)
        for (int row = 0; row < rows; ++row)
        {
            const int first = int (((row - firstPhase) % rows + rows) % rows);
            if (first >= block.count)
                continue;
            const int outputs = (block.count - first + rows - 1) / rows;
            const float* window = block.samples + c * block.sampleStride + static_cast<std::ptrdiff_t> ((firstPhase + first) / rows);
            float* out = block.destination + c * block.destinationStride + first;
            if (row == block.zeroPhase)
                for (int t = 0; t < outputs; ++t)
                    out[static_cast<std::ptrdiff_t> (t) * rows] = window[t + block.numTaps / 2];
            else
                slidingDotProductsWithStride (window, block.table + static_cast<std::ptrdiff_t> (row) * block.tableStride,
                                              block.numTaps, out, rows, outputs);
        }
}

/** Down-sampling by a whole factor with one table row: output k = the dot product of
    samples[factor × k …] with the taps. Split by input phase (tap j = factor × q + phase), each
    output is a sum of sliding dot products over contiguous de-interleaved streams, so the taps
    broadcast over 32 outputs at a time as in the direct convolution. A windowed sinc's taps mirror
    about its centre (tap j equals tap 2 × (numTaps / 2) − j): each pair of equal taps then multiplies
    the sum of its two samples, half the multiply-adds. A low-pass at 1 / factor of the rate has its
    zero crossings on one phase: those taps are zero but for rounding (below 1e-12 of the largest
    tap) and are skipped. */
using Decimation = ResamplingPlan::Decimation;
using TapRun = ResamplingPlan::TapRun;
constexpr int decimationChunk = 256;
constexpr int streamLength = decimationChunk + ResamplingPlan::maximumPhaseTaps;
constexpr float negligibleTap = 1.0e-12f;

bool decimatesByWholeFactor (int rows, double startPosition, double step, int numTaps) noexcept
{
    return rows == 1 && step >= 2.0 && step <= double (ResamplingPlan::maximumFactor) && step == std::floor (step)
           && startPosition >= 0.0 && startPosition == std::floor (startPosition) && startPosition < 1.0e9
           && (numTaps + int (step) - 1) / int (step) <= ResamplingPlan::maximumPhaseTaps;
}

/** The taps of the plan's factor sorted into runs (pairs of mirrored ones), leaving out those below threshold;
    false when that makes more runs than there is room for. */
bool collectRuns (Decimation& plan, const float* taps, int numTaps, bool mirrored, float threshold) noexcept
{
    const int factor = plan.factor;
    plan.numRuns = 0;
    std::fill_n (plan.phaseReach, ResamplingPlan::maximumFactor, 0);
    const int centre = numTaps / 2, mirror = 2 * centre;
    int numCoefficients = 0;
    for (int phase = 0; phase < factor; ++phase)
    {
        // Tap j = factor × q + phase reads stream phase at q; its partner mirror − j reads stream
        // partnerPhase at partnerQ, one less for every step of q.
        const int partnerPhase = ((mirror - phase) % factor + factor) % factor;
        for (int j = phase, q = 0; j < numTaps; j += factor, ++q)
        {
            if (! (std::fabs (taps[j]) > threshold) || (mirrored && j > centre))
                continue; // negligible, or the partner of a pair below the centre
            const bool paired = mirrored && j < centre && mirror - j < numTaps;
            const int first = phase * streamLength + q;
            int second = -1;
            plan.phaseReach[phase] = std::max (plan.phaseReach[phase], q + 1);
            if (paired)
            {
                const int partnerQ = (mirror - j - partnerPhase) / factor;
                second = partnerPhase * streamLength + partnerQ;
                plan.phaseReach[partnerPhase] = std::max (plan.phaseReach[partnerPhase], partnerQ + 1);
            }
            TapRun* last = plan.numRuns > 0 ? &plan.runs[plan.numRuns - 1] : nullptr;
            const bool continues = last != nullptr && last->first + last->length == first
                                   && (paired ? last->second >= 0 && last->second - last->length == second : last->second < 0);
            if (! continues)
            {
                if (plan.numRuns == ResamplingPlan::maximumRuns)
                    return false;
                plan.runs[plan.numRuns++] = { numCoefficients, 0, first, second };
            }
            plan.coefficients[numCoefficients++] = taps[j];
            ++plan.runs[plan.numRuns - 1].length;
        }
    }
    return true;
}

/** The runs of a whole-factor down-sampler's taps; factor stays 0 when the table is not one. */
void prepareDecimation (Decimation& plan, const float* taps, int numTaps, int rows, int zeroPhase, double step) noexcept
{
    plan.factor = 0;
    if (zeroPhase == 0 || ! decimatesByWholeFactor (rows, 0.0, step, numTaps))
        return;
    plan.factor = int (step);
    plan.numTaps = numTaps;

    float largest = 0.0f;
    for (int j = 0; j < numTaps; ++j)
        largest = std::max (largest, std::fabs (taps[j]));
    const int centre = numTaps / 2, mirror = 2 * centre;
    bool mirrored = true;
    for (int j = mirror - numTaps + 1; j < centre; ++j)
        mirrored &= taps[j] == taps[mirror - j];
    // Should leaving out the negligible taps break the runs into too many pieces, all are kept.
    if (! collectRuns (plan, taps, numTaps, mirrored, largest * negligibleTap))
        collectRuns (plan, taps, numTaps, mirrored, -1.0f);
}

/** acc[v] += Σ over the run's taps of coefficient × (stream[first + n + 8v] + stream[second − n + 8v]), or the
    same without the partner for single taps; alternate taps go to even and odd, so that eight multiply-adds
    are in flight. */
template <int vectors>
__attribute__ ((always_inline)) inline void accumulateRun (const float* streams, const TapRun& run, const float* coefficients,
                                                         Float8 (&even)[slotsFor (vectors)], Float8 (&odd)[slotsFor (vectors)]) noexcept
{
    const float* near = streams + run.first;
    int n = 0;
    if (run.second >= 0)
    {
        const float* far = streams + run.second;
        for (; n + 2 <= run.length; n += 2)
            for (int v = 0; v < vectors; ++v)
            {
                Float8 a, b, c, d;
                load (a, near + n + 8 * v);
                load (b, far - n + 8 * v);
                load (c, near + n + 1 + 8 * v);
                load (d, far - n - 1 + 8 * v);
                even[v] += (a + b) * coefficients[n];
                odd[v] += (c + d) * coefficients[n + 1];
            }
        for (; n < run.length; ++n)
            for (int v = 0; v < vectors; ++v)
            {
                Float8 a, b;
                load (a, near + n + 8 * v);
                load (b, far - n + 8 * v);
                even[v] += (a + b) * coefficients[n];
            }
        return;
    }
    for (; n + 2 <= run.length; n += 2)
        for (int v = 0; v < vectors; ++v)
        {
            Float8 a, c;
            load (a, near + n + 8 * v);
            load (c, near + n + 1 + 8 * v);
            even[v] += a * coefficients[n];
            odd[v] += c * coefficients[n + 1];
        }
    for (; n < run.length; ++n)
        for (int v = 0; v < vectors; ++v)
        {
            Float8 a;
            load (a, near + n + 8 * v);
            even[v] += a * coefficients[n];
        }
}

/** stream p (p < factor, each streamLength long) = samples[factor × n + p] for n < lengths[p]. With four
    phases, eight samples of each are taken apart in registers at a time, as far as no sample beyond the
    last one needed is read. */
__attribute__ ((always_inline)) inline void deinterleave (const float* samples, int factor, const int* lengths, float* streams) noexcept
{
    int end = 0; // past the last sample any stream needs
    for (int phase = 0; phase < factor; ++phase)
        if (lengths[phase] > 0)
            end = std::max (end, factor * (lengths[phase] - 1) + phase + 1);

    // Streams may get a few samples more than they need: there is room for them.
    int n = 0;
    if (factor == 4)
    {
        typedef int Indexes __attribute__ ((vector_size (32)));
        for (; 4 * n + 32 <= end && n + 8 <= streamLength; n += 8)
        {
            Float8 v[4];
            std::memcpy (v, samples + 4 * n, sizeof (v));
            // Phases 0 and 1, 2 and 3 side by side in the halves of each vector, then apart.
            const Float8 low01 = __builtin_shuffle (v[0], v[1], Indexes { 0, 4, 8, 12, 1, 5, 9, 13 });
            const Float8 low23 = __builtin_shuffle (v[0], v[1], Indexes { 2, 6, 10, 14, 3, 7, 11, 15 });
            const Float8 high01 = __builtin_shuffle (v[2], v[3], Indexes { 0, 4, 8, 12, 1, 5, 9, 13 });
            const Float8 high23 = __builtin_shuffle (v[2], v[3], Indexes { 2, 6, 10, 14, 3, 7, 11, 15 });
            const Indexes lowHalves { 0, 1, 2, 3, 8, 9, 10, 11 }, highHalves { 4, 5, 6, 7, 12, 13, 14, 15 };
            const Float8 phases[4] = { __builtin_shuffle (low01, high01, lowHalves), __builtin_shuffle (low01, high01, highHalves),
                                       __builtin_shuffle (low23, high23, lowHalves), __builtin_shuffle (low23, high23, highHalves) };
            for (int phase = 0; phase < 4; ++phase)
                std::memcpy (streams + phase * streamLength + n, &phases[phase], sizeof (Float8));
        }
    }
    for (int phase = 0; phase < factor; ++phase)
        for (int m = n; m < lengths[phase]; ++m)
            streams[phase * streamLength + m] = samples[factor * m + phase];
}

__attribute__ ((always_inline)) inline void decimate (const Decimation& plan, const float* samples, float* destination, int count) noexcept
{
    const int factor = plan.factor;
    float streams[ResamplingPlan::maximumFactor * streamLength];
    for (int start = 0; start < count; start += decimationChunk)
    {
        const int outputs = std::min (decimationChunk, count - start);
        // Stream p holds samples[factor × (start + n) + p] as far as this chunk's windows reach (no
        // sample outside a window is read).
        int lengths[ResamplingPlan::maximumFactor];
        for (int phase = 0; phase < factor; ++phase)
            lengths[phase] = plan.phaseReach[phase] > 0 ? outputs + plan.phaseReach[phase] - 1 : 0;
        deinterleave (samples + static_cast<std::ptrdiff_t> (factor) * start, factor, lengths, streams);

        float* out = destination + start;
        int k = 0;
        for (; k + 32 <= outputs; k += 32)
        {
            Float8 even[4] = {}, odd[4] = {};
            for (int r = 0; r < plan.numRuns; ++r)
                accumulateRun<4> (streams + k, plan.runs[r], plan.coefficients + plan.runs[r].firstCoefficient, even, odd);
            storeThirtyTwo (even, odd, out + k, 1);
        }
        for (; k + 8 <= outputs; k += 8)
        {
            Float8 even[1] = {}, odd[1] = {};
            for (int r = 0; r < plan.numRuns; ++r)
                accumulateRun<1> (streams + k, plan.runs[r], plan.coefficients + plan.runs[r].firstCoefficient, even, odd);
            const Float8 sum = even[0] + odd[0];
            std::memcpy (out + k, &sum, sizeof (sum));
        }
        for (; k < outputs; ++k)
        {
            float sum = 0.0f;
            for (int r = 0; r < plan.numRuns; ++r)
            {
                const TapRun& run = plan.runs[r];
                for (int n = 0; n < run.length; ++n)
                {
                    const float partner = run.second >= 0 ? streams[k + run.second - n] : 0.0f;
                    sum += (streams[k + run.first + n] + partner) * plan.coefficients[run.firstCoefficient + n];
                }
            }
            out[k] = sum;
        }
    }
}
} // namespace

void prepareResampling (ResamplingPlan& plan, const float* table, int tableStride, int numTaps, int rows, int zeroPhase,
                        double step) noexcept
{
    prepareMirroredRows (plan.mirroredRows, table, tableStride, numTaps, rows, zeroPhase);
    prepareDecimation (plan.decimation, table, numTaps, rows, zeroPhase, step);
}

VEXO_X86_64_V3_CLONES void slidingDotProducts (const float* samples, const float* taps, int numTaps, float* destination,
                                            int count) noexcept
{
    slidingDotProductsWithStride (samples, taps, numTaps, destination, 1, count);
}

VEXO_X86_64_V3_CLONES double resample (const ResamplingBlock& block, const ResamplingPlan& plan) noexcept
{
    const int rows = block.rows;
    if (! block.interpolate && advancesOnePhasePerOutput (rows, block.startPosition, block.step, block.count))
    {
        upsample (block, plan);
        return positionAfter (block.startPosition, block.step, block.count);
    }

    if (! block.interpolate && block.zeroPhase != 0 && decimatesByWholeFactor (rows, block.startPosition, block.step, block.numTaps)
        && plan.decimation.factor == int (block.step) && plan.decimation.numTaps == block.numTaps)
    {
        const auto start = static_cast<std::ptrdiff_t> (block.startPosition);
        for (int c = 0; c < block.numChannels; ++c)
            decimate (plan.decimation, block.samples + c * block.sampleStride + start, block.destination + c * block.destinationStride,
                      block.count);
        return positionAfter (block.startPosition, block.step, block.count);
    }

    double end = block.startPosition;
    for (int c = 0; c < block.numChannels; ++c)
    {
        const float* samples = block.samples + c * block.sampleStride;
        float* destination = block.destination + c * block.destinationStride;
        double position = block.startPosition;
        for (int k = 0; k < block.count; ++k)
        {
            const double phase = double (rows) * position;
            const auto below = static_cast<long long> (std::floor (phase));
            const float first = phaseValue (samples, block.table, block.tableStride, block.numTaps, rows, block.zeroPhase, below);
            if (block.interpolate)
            {
                const float weight = float (phase - double (below));
                const float second = phaseValue (samples, block.table, block.tableStride, block.numTaps, rows, block.zeroPhase,
                                                 below + 1);
                destination[k] = first + (second - first) * weight;
            }
            else
            {
                destination[k] = first;
            }
            position += block.step;
        }
        end = position;
    }
    return end;
}
} // namespace vexo::audio::kernels
