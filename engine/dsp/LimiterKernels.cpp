#include "engine/dsp/LimiterKernels.h"

#include "engine/audio/CloneTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The limiter's per-sample loops, apart from the classes so that they can be built as processor
// clones (which sanitizer builds must leave uninstrumented).

namespace vexo::audio::kernels
{
namespace
{
// Up to four channels run side by side, one per lane. Each sample depends on the one before, so a
// channel's time per sample is the latency of that chain; lanes share it, and the selects below are
// free of branches, whose outcome follows the audio and would be mispredicted.
typedef float Lanes __attribute__ ((vector_size (16)));
constexpr int numLanes = GainComputerLanes::count;

struct LaneConstants
{
    Lanes floor, one, attack, keepAttack, release, mean, keepMean;
};

struct LaneState
{
    Lanes follower, meanValue, gain, releaseInUse;
};

Lanes splat (float value) noexcept
{
    return Lanes { value, value, value, value };
}

/** One sample of every lane. */
template <bool automatic>
VEXO_INLINE_INTO_CLONES Lanes stepLanes (Lanes level, LaneState& s, const LaneConstants& k) noexcept
{
    Lanes& release = s.releaseInUse;
    Lanes& gain = s.gain;
    const Lanes x = level > k.floor ? level : k.floor; // NaN compares false: the floor
    if constexpr (automatic)
    {
        s.meanValue = k.keepMean * s.meanValue + k.mean * x;
        // max (follower / mean, 1) × release matters only when the ratio is above 1, and the
        // mean does not depend on the follower: dividing the release by it keeps the division
        // out of the chain from one sample to the next.
        const auto speedsUp = s.follower > s.meanValue;
        const Lanes boosted = s.follower * (k.release / s.meanValue);
        const Lanes fastRelease = boosted < k.one ? boosted : k.one;
        // follower + (x − follower) × c is follower × (1 − c) + x × c with one step less. The
        // attack and the kept release are ready early; only the sped-up release waits for the
        // product above, and one select after it picks the result.
        const Lanes step = x - s.follower;
        const Lanes early = x > s.follower ? s.follower + step * k.attack : s.follower + step * release;
        const Lanes sped = s.follower + step * fastRelease;
        s.releaseInUse = speedsUp ? fastRelease : release;
        s.follower = (speedsUp & (x <= s.follower)) ? sped : early;
    }
    const Lanes target = k.one / (x > k.one ? x : k.one);
    gain = gain > target ? gain * k.keepAttack + target * k.attack : gain * (k.one - release) + target * release;
    return gain;
}

/** Four vectors of four lanes transposed: lane j of vector i becomes lane i of vector j. */
VEXO_INLINE_INTO_CLONES void transpose (Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept
{
    typedef int Indexes __attribute__ ((vector_size (16)));
    const Indexes low { 0, 4, 1, 5 }, high { 2, 6, 3, 7 }, front { 0, 1, 4, 5 }, back { 2, 3, 6, 7 };
    const Lanes ab0 = __builtin_shuffle (a, b, low), ab1 = __builtin_shuffle (a, b, high);
    const Lanes cd0 = __builtin_shuffle (c, d, low), cd1 = __builtin_shuffle (c, d, high);
    a = __builtin_shuffle (ab0, cd0, front);
    b = __builtin_shuffle (ab0, cd0, back);
    c = __builtin_shuffle (ab1, cd1, front);
    d = __builtin_shuffle (ab1, cd1, back);
}

/** The rows of the lanes; an idle lane reads zeros and writes to a sink, both without advancing. */
struct LaneRows
{
    const float* sources[numLanes];
    float* destinations[numLanes];
    bool used[numLanes];
};

// The channels' rows go into the lanes four samples at a time, transposed in registers: that work
// does not lie on the chain from one sample to the next, so it runs while the chain waits.
template <bool automatic>
VEXO_INLINE_INTO_CLONES void runLanes (LaneRows rows, int n, LaneState& state, const LaneConstants& k) noexcept
{
    LaneState s = state;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Lanes a, b, c, d;
        std::memcpy (&a, rows.sources[0], sizeof (Lanes));
        std::memcpy (&b, rows.sources[1], sizeof (Lanes));
        std::memcpy (&c, rows.sources[2], sizeof (Lanes));
        std::memcpy (&d, rows.sources[3], sizeof (Lanes));
        transpose (a, b, c, d);
        a = stepLanes<automatic> (a, s, k);
        b = stepLanes<automatic> (b, s, k);
        c = stepLanes<automatic> (c, s, k);
        d = stepLanes<automatic> (d, s, k);
        transpose (a, b, c, d);
        std::memcpy (rows.destinations[0], &a, sizeof (Lanes));
        std::memcpy (rows.destinations[1], &b, sizeof (Lanes));
        std::memcpy (rows.destinations[2], &c, sizeof (Lanes));
        std::memcpy (rows.destinations[3], &d, sizeof (Lanes));
        for (int lane = 0; lane < numLanes; ++lane)
        {
            const int advance = rows.used[lane] ? 4 : 0;
            rows.sources[lane] += advance;
            rows.destinations[lane] += advance;
        }
    }
    for (; i < n; ++i)
    {
        const Lanes level { *rows.sources[0], *rows.sources[1], *rows.sources[2], *rows.sources[3] };
        const Lanes gain = stepLanes<automatic> (level, s, k);
        for (int lane = 0; lane < numLanes; ++lane)
        {
            *rows.destinations[lane] = gain[lane];
            const int advance = rows.used[lane] ? 1 : 0;
            rows.sources[lane] += advance;
            rows.destinations[lane] += advance;
        }
    }
    state = s;
}

VEXO_X86_64_V3_CLONES void runAutoReleaseLanes (const LaneRows& rows, int n, LaneState& state, const LaneConstants& k) noexcept
{
    runLanes<true> (rows, n, state, k);
}

VEXO_X86_64_V3_CLONES void runPlainLanes (const LaneRows& rows, int n, LaneState& state, const LaneConstants& k) noexcept
{
    runLanes<false> (rows, n, state, k);
}
} // namespace

void computeGainLanes (const float* const levels[], float* const gains[], int width, int numSamples,
                       GainComputerLanes& lanes, const GainComputerConstants& constants, bool autoRelease) noexcept
{
    const LaneConstants k { splat (constants.floor),     splat (1.0f),          splat (constants.attack),
                            splat (1.0f - constants.attack), splat (constants.release), splat (constants.mean),
                            splat (1.0f - constants.mean) };
    LaneState state { splat (1.0f), splat (0.1f), splat (1.0f), splat (constants.release) };
    for (int lane = 0; lane < width; ++lane)
    {
        state.follower[lane] = lanes.follower[lane];
        state.meanValue[lane] = lanes.meanValue[lane];
        state.gain[lane] = lanes.gain[lane];
        state.releaseInUse[lane] = lanes.releaseInUse[lane];
    }

    const float silence[numLanes] = {}; // the level of an idle lane
    float sink[numLanes];
    LaneRows rows {};
    for (int lane = 0; lane < numLanes; ++lane)
    {
        rows.used[lane] = lane < width;
        rows.sources[lane] = rows.used[lane] ? levels[lane] : silence;
        rows.destinations[lane] = rows.used[lane] ? gains[lane] : sink;
    }
    if (autoRelease)
        runAutoReleaseLanes (rows, numSamples, state, k);
    else
        runPlainLanes (rows, numSamples, state, k);

    for (int lane = 0; lane < width; ++lane)
    {
        lanes.follower[lane] = state.follower[lane];
        lanes.meanValue[lane] = state.meanValue[lane];
        lanes.gain[lane] = state.gain[lane];
        lanes.releaseInUse[lane] = state.releaseInUse[lane];
    }
}

VEXO_AVX2_CLONES void finiteMagnitude (const float* source, float* destination, int n) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i)
    {
        const float magnitude = std::fabs (source[i]);
        destination[i] = magnitude <= largest ? magnitude : 0.0f;
    }
}

VEXO_AVX2_CLONES void finiteGain (const float* source, float gain, float* destination, int n) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i)
    {
        const float value = source[i] * gain;
        destination[i] = std::fabs (value) <= largest ? value : 0.0f;
    }
}

VEXO_AVX2_CLONES bool allFinite (const float* samples, int n) noexcept
{
    // Counted rather than left at the first one, so that the loop vectorises.
    constexpr float largest = std::numeric_limits<float>::max();
    int nonFinite = 0;
    for (int i = 0; i < n; ++i)
        nonFinite += std::fabs (samples[i]) <= largest ? 0 : 1;
    return nonFinite == 0;
}

VEXO_AVX2_CLONES void finiteGainAndMagnitude (const float* source, float gain, float* destination, float* magnitude,
                                              int n) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i)
    {
        const float value = source[i] * gain;
        const bool finite = std::fabs (value) <= largest;
        destination[i] = finite ? value : 0.0f;
        magnitude[i] = finite ? std::fabs (value) : 0.0f;
    }
}

VEXO_AVX2_CLONES void limit (const float* gain, const float* delayed, float outputGain, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float value = gain[i] * delayed[i];
        const float clipped = std::min (std::max (value, -1.0f), 1.0f);
        destination[i] = (value == value ? clipped : 0.0f) * outputGain;
    }
}

namespace
{
typedef float Float8 __attribute__ ((vector_size (32)));

/** Eight samples at a time, or one: the same operations either way. Results come back through references,
    as vector return values would change the ABI of the generic build. */
template <typename Pack>
VEXO_INLINE_INTO_CLONES void loadPack (Pack& pack, const float* source) noexcept
{
    std::memcpy (&pack, source, sizeof (Pack));
}

template <typename Pack>
VEXO_INLINE_INTO_CLONES void storePack (float* destination, const Pack& pack) noexcept
{
    std::memcpy (destination, &pack, sizeof (Pack));
}

/** How a link percentage acts. */
struct Link
{
    enum Kind
    {
        none,
        partial,
        full
    } kind;
    float weight;

    explicit Link (float percent) noexcept
        : kind (percent == 0.0f ? none : (percent < 100.0f ? partial : full)), weight (percent / 100.0f)
    {
    }

    /** gain moved weight of the way to smallest. */
    template <typename Pack>
    VEXO_INLINE_INTO_CLONES void apply (Pack& gain, const Pack& smallest) const noexcept
    {
        if (kind == partial)
            gain = (1.0f - weight) * gain + weight * smallest;
        else if (kind == full)
            gain = smallest;
    }
};

/** combineGains for the samples at offset … offset + sizeof (Pack) / 4 − 1. */
template <typename Pack>
VEXO_INLINE_INTO_CLONES void combinePacks (Rows<const float> level, Rows<float> compressorGain, Rows<float> gain,
                                           int numChannels, std::ptrdiff_t offset, Link compressorLink, Link peakLink) noexcept
{
    const Pack one = Pack {} + 1.0f;
    Pack smallest, value;
    loadPack (smallest, compressorGain.row (0) + offset);
    for (int c = 1; c < numChannels; ++c)
    {
        loadPack (value, compressorGain.row (c) + offset);
        smallest = value < smallest ? value : smallest;
    }

    Pack smallestRemaining {}, levelValue;
    for (int c = 0; c < numChannels; ++c)
    {
        loadPack (value, compressorGain.row (c) + offset);
        compressorLink.apply (value, smallest);
        storePack (compressorGain.row (c) + offset, value);
        // min (1 / remaining, 1), as std::min takes it.
        loadPack (levelValue, level.row (c) + offset);
        const Pack quotient = one / (levelValue * value);
        const Pack remaining = one < quotient ? one : quotient;
        storePack (gain.row (c) + offset, remaining);
        smallestRemaining = c == 0 || remaining < smallestRemaining ? remaining : smallestRemaining;
    }
    for (int c = 0; c < numChannels; ++c)
    {
        Pack linked;
        loadPack (linked, gain.row (c) + offset);
        peakLink.apply (linked, smallestRemaining);
        loadPack (value, compressorGain.row (c) + offset);
        storePack (gain.row (c) + offset, value * linked);
    }
}
} // namespace

VEXO_AVX2_CLONES void combineGains (Rows<const float> level, Rows<float> compressorGain, Rows<float> gain, int numChannels, int n,
                                    float compressorLink, float peakLink) noexcept
{
    if (numChannels < 1)
        return;
    const Link compressor (compressorLink), peak (peakLink);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        combinePacks<Float8> (level, compressorGain, gain, numChannels, i, compressor, peak);
    for (; i < n; ++i)
        combinePacks<float> (level, compressorGain, gain, numChannels, i, compressor, peak);
}

VEXO_AVX2_CLONES void keepSmaller (const float* row, float* smallest, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        smallest[i] = row[i] < smallest[i] ? row[i] : smallest[i];
}

VEXO_AVX2_CLONES void moveTowards (const float* target, float w, float* row, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        row[i] = (1.0f - w) * row[i] + w * target[i];
}
} // namespace vexo::audio::kernels
