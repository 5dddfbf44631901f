#include "engine/dsp/HannSmootherKernels.h"

#include "engine/audio/CloneTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && ! defined(__clang__)
 #define VEXO_HANN_AVX2_BUILD 1
#else
 #define VEXO_HANN_AVX2_BUILD 0
#endif

namespace vexo::audio::kernels
{
namespace
{
typedef float Float8 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));
typedef double Double2 __attribute__ ((vector_size (16)));
typedef int Int4 __attribute__ ((vector_size (16)));

constexpr int groupSize = 8;
constexpr int groupsPerStretch = 32; // a stretch's scratch stays in the first-level cache
constexpr int stretchSize = groupSize * groupsPerStretch;

/** Eight samples as the processor's vectors: one of eight lanes with AVX, two of four without (eight
    lanes there would live in memory, not in registers). */
template <typename Vector>
struct Group
{
    static constexpr int lanes = static_cast<int> (sizeof (Vector) / sizeof (float));
    static constexpr int parts = groupSize / lanes;
    Vector part[static_cast<size_t> (parts)];
};

template <typename Vector>
VEXO_INLINE_INTO_CLONES void load (Group<Vector>& group, const float* source) noexcept
{
    // Part by part: one copy of the whole group would pass through memory.
    for (int h = 0; h < Group<Vector>::parts; ++h)
        std::memcpy (&group.part[h], source + h * Group<Vector>::lanes, sizeof (Vector));
}

template <typename Vector>
VEXO_INLINE_INTO_CLONES void store (float* destination, const Group<Vector>& group) noexcept
{
    for (int h = 0; h < Group<Vector>::parts; ++h)
        std::memcpy (destination + h * Group<Vector>::lanes, &group.part[h], sizeof (Vector));
}

/** The totals of four consecutive 8-lane rows, as one vector. */
VEXO_INLINE_INTO_CLONES void rowTotals (Float4& totals, const float* rows) noexcept
{
    Float4 halves[8];
    std::memcpy (halves, rows, sizeof (halves));
    const Float4 r0 = halves[0] + halves[1], r1 = halves[2] + halves[3];
    const Float4 r2 = halves[4] + halves[5], r3 = halves[6] + halves[7];
    const Int4 evens = { 0, 2, 4, 6 }, odds = { 1, 3, 5, 7 };
    const Float4 pairs01 = __builtin_shuffle (r0, r1, evens) + __builtin_shuffle (r0, r1, odds);
    const Float4 pairs23 = __builtin_shuffle (r2, r3, evens) + __builtin_shuffle (r2, r3, odds);
    totals = __builtin_shuffle (pairs01, pairs23, evens) + __builtin_shuffle (pairs01, pairs23, odds);
}

/** The lanes' total, summed in double. */
template <typename Vector>
VEXO_INLINE_INTO_CLONES double laneTotal (const Group<Vector>& group) noexcept
{
    float lanes[groupSize];
    std::memcpy (lanes, &group, sizeof (lanes));
    Double2 total {};
    for (int lane = 0; lane < groupSize; lane += 2)
        total += Double2 { lanes[lane], lanes[lane + 1] };
    return total[0] + total[1];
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
template <typename Vector>
struct LaneSums
{
    Group<Vector> sums {}, reals {}, imaginaries {};                      // of the changes
    Group<Vector> writtenSums {}, writtenReals {}, writtenImaginaries {}; // of the new samples
};

/** Group g: x replaces old, with the tables at the group's ring positions. */
template <typename Vector>
VEXO_INLINE_INTO_CLONES void takeGroup (Scratch& scratch, LaneSums<Vector>& lanes, int g, const Group<Vector>& x,
                                 const Group<Vector>& old, const float* cosineTable, const float* sineTable) noexcept
{
    const int offset = g * groupSize;
    store (scratch.sumsBefore + offset, lanes.sums);
    store (scratch.realsBefore + offset, lanes.reals);
    store (scratch.imaginariesBefore + offset, lanes.imaginaries);
    Group<Vector> cosines, sines, change;
    load (cosines, cosineTable);
    load (sines, sineTable);
    for (int h = 0; h < Group<Vector>::parts; ++h)
    {
        change.part[h] = x.part[h] - old.part[h];
        lanes.sums.part[h] += change.part[h];
        lanes.reals.part[h] += cosines.part[h] * change.part[h];
        lanes.imaginaries.part[h] += sines.part[h] * change.part[h];
        lanes.writtenSums.part[h] += x.part[h];
        lanes.writtenReals.part[h] += cosines.part[h] * x.part[h];
        lanes.writtenImaginaries.part[h] += sines.part[h] * x.part[h];
    }
    store (scratch.changes + offset, change);
}

template <typename Vector>
VEXO_INLINE_INTO_CLONES void smoothStretch (const HannSmootherRun& run, int start, int count) noexcept
{
    using Samples = Group<Vector>;
    constexpr int parts = Samples::parts;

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
    LaneSums<Vector> lanes;
    for (int g = 0; g < fullGroups; ++g)
    {
        const int offset = g * groupSize;
        Samples x, old;
        load (x, input + offset);
        load (old, past + offset);
        store (past + offset, x);
        takeGroup (scratch, lanes, g, x, old, cosineTable + offset, sineTable + offset);
    }
    if (tail > 0)
    {
        // Samples missing from the short last group change nothing.
        const int offset = fullGroups * groupSize;
        Samples x {}, old {};
        std::memcpy (&x, input + offset, sizeof (float) * size_t (tail));
        std::memcpy (&old, past + offset, sizeof (float) * size_t (tail));
        std::memcpy (past + offset, input + offset, sizeof (float) * size_t (tail));
        takeGroup (scratch, lanes, fullGroups, x, old, cosineTable + offset, sineTable + offset);
    }
    for (int g = numGroups; g < paddedGroups; ++g)
        for (auto* before : { scratch.sumsBefore, scratch.realsBefore, scratch.imaginariesBefore })
            std::fill_n (before + g * groupSize, groupSize, 0.0f);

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
        const Float4 sums = sumStart + scale * sumTotals, reals = realStart + scale * realTotals;
        const Float4 imaginaries = imaginaryStart - scale * imaginaryTotals;
        std::memcpy (groupSums + g, &sums, sizeof (sums));
        std::memcpy (groupReals + g, &reals, sizeof (reals));
        std::memcpy (groupImaginaries + g, &imaginaries, sizeof (imaginaries));
    }

    Samples taps[groupSize];
    for (int k = 0; k < groupSize; ++k)
        load (taps[k], run.leadingTaps + k * groupSize);
    for (int g = 0; g < numGroups; ++g)
    {
        const int offset = g * groupSize;
        Samples outputCosines, outputSines, y;
        load (outputCosines, outputCosineTable + offset);
        load (outputSines, outputSineTable + offset);
        const float* const changes = scratch.changes + offset;
        for (int h = 0; h < parts; ++h)
        {
            // Two chains of multiply-adds, so each waits on half as many.
            Vector even = groupSums[g] - outputCosines.part[h] * groupReals[g];
            Vector odd = outputSines.part[h] * groupImaginaries[g];
            // Changes later than the part's last lane do not reach it.
            const int reaching = (h + 1) * Samples::lanes;
#pragma GCC unroll 4
            for (int k = 0; k < reaching; k += 2)
            {
                even += changes[k] * taps[k].part[h];
                odd += changes[k + 1] * taps[k + 1].part[h];
            }
            y.part[h] = even + odd;
        }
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

template <typename Vector>
VEXO_INLINE_INTO_CLONES void smoothRunWith (const HannSmootherRun& run) noexcept
{
    for (int start = 0; start < run.count; start += stretchSize)
        smoothStretch<Vector> (run, start, std::min (stretchSize, run.count - start));
}

void smoothRunGeneric (const HannSmootherRun& run) noexcept
{
    smoothRunWith<Float4> (run);
}

#if VEXO_HANN_AVX2_BUILD
__attribute__ ((target ("avx2,fma"))) void smoothRunAvx2 (const HannSmootherRun& run) noexcept
{
    smoothRunWith<Float8> (run);
}
#endif

using RunFunction = void (*) (const HannSmootherRun&) noexcept;

// Picked by the processor, once: a clone per instruction set would not do, as the generic build
// needs vectors of its own width.
RunFunction chooseRunFunction() noexcept
{
#if VEXO_HANN_AVX2_BUILD
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return smoothRunAvx2;
#endif
    return smoothRunGeneric;
}
} // namespace

void smoothHannRun (const HannSmootherRun& run) noexcept
{
    static const RunFunction runFunction = chooseRunFunction();
    runFunction (run);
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
