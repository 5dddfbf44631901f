#include "engine/dsp/HannSmootherKernels.h"

#include "engine/dsp/CloneTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// smoothHannRun is built by target_clones (CloneTargets.h) for x86-64-v3 and generically.

namespace vexo::audio::kernels
{
namespace
{
typedef float Float8 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));
typedef int Int4 __attribute__ ((vector_size (16)));

constexpr int groupSize = 8;
constexpr int groupsPerStretch = 32; // a stretch's scratch stays in the first-level cache
constexpr int stretchSize = groupSize * groupsPerStretch;

// Loads through a reference: vector return values would change the ABI.
template <typename Vector>
VEXO_INLINE_INTO_CLONES void load (Vector& v, const float* source) noexcept
{
    std::memcpy (&v, source, sizeof (v));
}

template <typename Vector>
VEXO_INLINE_INTO_CLONES void store (float* destination, const Vector& v) noexcept
{
    std::memcpy (destination, &v, sizeof (v));
}

/** The totals of four consecutive 8-lane rows, as one vector. */
VEXO_INLINE_INTO_CLONES void rowTotals (Float4& totals, const float* rows) noexcept
{
    Float4 halves[8];
    for (int h = 0; h < 8; ++h)
        load (halves[h], rows + 4 * h);
    const Float4 r0 = halves[0] + halves[1], r1 = halves[2] + halves[3];
    const Float4 r2 = halves[4] + halves[5], r3 = halves[6] + halves[7];
    const Int4 evens = { 0, 2, 4, 6 }, odds = { 1, 3, 5, 7 };
    const Float4 pairs01 = __builtin_shuffle (r0, r1, evens) + __builtin_shuffle (r0, r1, odds);
    const Float4 pairs23 = __builtin_shuffle (r2, r3, evens) + __builtin_shuffle (r2, r3, odds);
    totals = __builtin_shuffle (pairs01, pairs23, evens) + __builtin_shuffle (pairs01, pairs23, odds);
}

/** The lanes' total, summed in double. */
VEXO_INLINE_INTO_CLONES double laneTotal (const Float8& v) noexcept
{
    Float4 low, high;
    std::memcpy (&low, &v, sizeof (low));
    std::memcpy (&high, reinterpret_cast<const char*> (&v) + sizeof (low), sizeof (high));
    const Double4 both = __builtin_convertvector (low, Double4) + __builtin_convertvector (high, Double4);
    return (both[0] + both[1]) + (both[2] + both[3]);
}

/** The first pass's results over a stretch: per group, the changes and every lane's running sums
    of them before it. */
struct Scratch
{
    alignas (32) float changes[stretchSize];
    alignas (32) float sumsBefore[stretchSize];
    alignas (32) float realsBefore[stretchSize];
    alignas (32) float imaginariesBefore[stretchSize];
};

/** Lane-wise running sums over a stretch; apart from the scratch, so they can stay in registers. */
struct LaneSums
{
    Float8 sums {}, reals {}, imaginaries {};                      // of the changes
    Float8 writtenSums {}, writtenReals {}, writtenImaginaries {}; // of the new samples
};

/** Group g: x replaces old, with the tables at the group's ring positions. */
VEXO_INLINE_INTO_CLONES void takeGroup (Scratch& scratch, LaneSums& lanes, int g, const Float8& x, const Float8& old,
                                        const float* cosineTable, const float* sineTable) noexcept
{
    const int offset = g * groupSize;
    const Float8 change = x - old;
    store (scratch.changes + offset, change);
    store (scratch.sumsBefore + offset, lanes.sums);
    store (scratch.realsBefore + offset, lanes.reals);
    store (scratch.imaginariesBefore + offset, lanes.imaginaries);
    Float8 cosines, sines;
    load (cosines, cosineTable);
    load (sines, sineTable);
    lanes.sums += change;
    lanes.reals += cosines * change;
    lanes.imaginaries += sines * change;
    lanes.writtenSums += x;
    lanes.writtenReals += cosines * x;
    lanes.writtenImaginaries += sines * x;
}

VEXO_INLINE_INTO_CLONES void smoothStretch (const HannSmootherRun& run, int start, int count) noexcept
{
    // Locals: stores through the ring and the scratch could otherwise alias the run's fields.
    const float* const input = run.input + start;
    float* const output = run.output + start;
    float* const past = run.past + start;
    const float* const cosineTable = run.cosines + start;
    const float* const sineTable = run.sines + start;
    const float* const outputCosineTable = run.outputCosines + start;
    const float* const outputSineTable = run.outputSines + start;
    const int fullGroups = count / groupSize;
    const int tail = count - fullGroups * groupSize;
    const int numGroups = fullGroups + (tail > 0 ? 1 : 0);
    const int paddedGroups = (numGroups + 3) & ~3;

    Scratch scratch;
    LaneSums lanes;
    for (int g = 0; g < fullGroups; ++g)
    {
        const int offset = g * groupSize;
        Float8 x, old;
        load (x, input + offset);
        load (old, past + offset);
        store (past + offset, x);
        takeGroup (scratch, lanes, g, x, old, cosineTable + offset, sineTable + offset);
    }
    if (tail > 0)
    {
        // Samples missing from the short last group change nothing.
        const int offset = fullGroups * groupSize;
        Float8 x {}, old {};
        std::memcpy (&x, input + offset, sizeof (float) * size_t (tail));
        std::memcpy (&old, past + offset, sizeof (float) * size_t (tail));
        std::memcpy (past + offset, input + offset, sizeof (float) * size_t (tail));
        takeGroup (scratch, lanes, fullGroups, x, old, cosineTable + offset, sineTable + offset);
    }
    for (int g = numGroups; g < paddedGroups; ++g)
        for (auto* before : { scratch.sumsBefore, scratch.realsBefore, scratch.imaginariesBefore })
            store (before + g * groupSize, Float8 {});

    // Each group's sums over L: output = (sum − Re (e^(iθ(r + ½)) · bin)) / L, r the sample's position.
    const HannSums startSums = *run.running;
    const float scale = float (run.scale);
    const float sumStart = float (startSums.sum * run.scale), realStart = float (startSums.real * run.scale);
    const float imaginaryStart = float (startSums.imaginary * run.scale);
    alignas (16) float groupSums[groupsPerStretch], groupReals[groupsPerStretch], groupImaginaries[groupsPerStretch];
    for (int g = 0; g < paddedGroups; g += 4)
    {
        Float4 sumTotals, realTotals, imaginaryTotals;
        rowTotals (sumTotals, scratch.sumsBefore + g * groupSize);
        rowTotals (realTotals, scratch.realsBefore + g * groupSize);
        rowTotals (imaginaryTotals, scratch.imaginariesBefore + g * groupSize);
        store (groupSums + g, sumStart + scale * sumTotals);
        store (groupReals + g, realStart + scale * realTotals);
        store (groupImaginaries + g, imaginaryStart - scale * imaginaryTotals);
    }

    Float8 taps[groupSize];
    for (int k = 0; k < groupSize; ++k)
        load (taps[k], run.leadingTaps + k * groupSize);
    for (int g = 0; g < numGroups; ++g)
    {
        const int offset = g * groupSize;
        Float8 outputCosines, outputSines;
        load (outputCosines, outputCosineTable + offset);
        load (outputSines, outputSineTable + offset);
        // Two chains of multiply-adds, so each waits on half as many.
        Float8 even = groupSums[g] - outputCosines * groupReals[g];
        Float8 odd = outputSines * groupImaginaries[g];
        for (int k = 0; k < groupSize; k += 2)
        {
            even += scratch.changes[offset + k] * taps[k];
            odd += scratch.changes[offset + k + 1] * taps[k + 1];
        }
        const Float8 y = even + odd;
        if (g < fullGroups)
            store (output + offset, y);
        else
            std::memcpy (output + offset, &y, sizeof (float) * size_t (tail));
    }

    run.running->sum += laneTotal (lanes.sums);
    run.running->real += laneTotal (lanes.reals);
    run.running->imaginary -= laneTotal (lanes.imaginaries);
    run.written->sum += laneTotal (lanes.writtenSums);
    run.written->real += laneTotal (lanes.writtenReals);
    run.written->imaginary -= laneTotal (lanes.writtenImaginaries);
}
} // namespace

VEXO_X86_64_V3_CLONES void smoothHannRun (const HannSmootherRun& run) noexcept
{
    for (int start = 0; start < run.count; start += stretchSize)
        smoothStretch (run, start, std::min (stretchSize, run.count - start));
}

void makeHannLeadingTaps (int length, float* leadingTaps) noexcept
{
    const int safeLength = std::max (length, 1);
    const double theta = 2.0 * M_PI / double (safeLength);
    for (int k = 0; k < groupSize; ++k)
        for (int i = 0; i < groupSize; ++i)
            leadingTaps[k * groupSize + i]
                = i < k ? 0.0f : float ((1.0 - std::cos (theta * (double (i - k) + 0.5))) / double (safeLength));
}
} // namespace vexo::audio::kernels
