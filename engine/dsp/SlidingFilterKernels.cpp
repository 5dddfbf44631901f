#include "engine/dsp/SlidingFilterKernels.h"

#include "engine/audio/CloneTargets.h"

#include <cstring>
#include <limits>

// The sliding filter's loops over samples, eight at a time where the processor has the vectors for it.

namespace vexo::audio::kernels
{
namespace
{
typedef float Float8 __attribute__ ((vector_size (32)));
typedef int Indexes __attribute__ ((vector_size (32)));

template <bool keepsMinimum>
constexpr float identity() noexcept
{
    return keepsMinimum ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

/** The more extreme of a newer and an older value, lane by lane; on a tie the newer. The form maps onto the
    processor's min and max instructions, which return their second operand unless the first is more extreme. */
template <bool keepsMinimum, typename Value>
VEXO_INLINE_INTO_CLONES void takeMoreExtreme (Value& newer, const Value& older) noexcept
{
    newer = (keepsMinimum ? older < newer : older > newer) ? older : newer;
}

template <bool keepsMinimum>
VEXO_INLINE_INTO_CLONES void extend (const float* source, float* raw, const float* older, float* destination, int count,
                                     float& head) noexcept
{
    int j = 0;
    // Eight samples at a time: each lane takes in the one before it, then the two, then the four before those
    // (identity where there are none), then the extremum so far, which the last lane carries on.
    Float8 none, carried;
    none = Float8 {} + identity<keepsMinimum>();
    carried = Float8 {} + head;
    for (; j + 8 <= count; j += 8)
    {
        Float8 values, previous;
        std::memcpy (&values, source + j, sizeof (values));
        std::memcpy (raw + j, &values, sizeof (values));
        Float8 running = values;
        takeMoreExtreme<keepsMinimum> (running, __builtin_shuffle (running, none, Indexes { 8, 0, 1, 2, 3, 4, 5, 6 }));
        takeMoreExtreme<keepsMinimum> (running, __builtin_shuffle (running, none, Indexes { 8, 9, 0, 1, 2, 3, 4, 5 }));
        takeMoreExtreme<keepsMinimum> (running, __builtin_shuffle (running, none, Indexes { 8, 9, 10, 11, 0, 1, 2, 3 }));
        takeMoreExtreme<keepsMinimum> (running, carried);
        carried = __builtin_shuffle (running, Indexes { 7, 7, 7, 7, 7, 7, 7, 7 });
        std::memcpy (&previous, older + j, sizeof (previous));
        takeMoreExtreme<keepsMinimum> (running, previous);
        std::memcpy (destination + j, &running, sizeof (running));
    }
    float extreme = carried[0];
    for (; j < count; ++j)
    {
        const float value = source[j];
        raw[j] = value;
        float newest = value;
        takeMoreExtreme<keepsMinimum> (newest, extreme);
        extreme = newest;
        float output = extreme;
        takeMoreExtreme<keepsMinimum> (output, older[j]);
        destination[j] = output;
    }
    head = extreme;
}

template <bool keepsMinimum>
VEXO_INLINE_INTO_CLONES void tailsOf (const float* segment, float* tails, int width) noexcept
{
    float tail = identity<keepsMinimum>();
    int k = width - 1;
    // The last width % 8 samples one by one, then eight at a time from the end: each lane takes in the one
    // after it, then the two, then the four after those, then the extremum of all later samples.
    for (; (k + 1) % 8 != 0; --k)
    {
        float later = tail;
        tail = segment[k];
        takeMoreExtreme<keepsMinimum> (later, tail);
        tail = later;
        tails[k] = tail;
    }
    Float8 none, carried;
    none = Float8 {} + identity<keepsMinimum>();
    carried = Float8 {} + tail;
    for (; k >= 7; k -= 8)
    {
        Float8 values;
        std::memcpy (&values, segment + k - 7, sizeof (values));
        Float8 later = __builtin_shuffle (values, none, Indexes { 1, 2, 3, 4, 5, 6, 7, 8 });
        takeMoreExtreme<keepsMinimum> (later, values);
        Float8 running = later;
        later = __builtin_shuffle (running, none, Indexes { 2, 3, 4, 5, 6, 7, 8, 9 });
        takeMoreExtreme<keepsMinimum> (later, running);
        running = later;
        later = __builtin_shuffle (running, none, Indexes { 4, 5, 6, 7, 8, 9, 10, 11 });
        takeMoreExtreme<keepsMinimum> (later, running);
        running = carried;
        takeMoreExtreme<keepsMinimum> (running, later);
        carried = __builtin_shuffle (running, Indexes { 0, 0, 0, 0, 0, 0, 0, 0 });
        std::memcpy (tails + k - 7, &running, sizeof (running));
    }
}
} // namespace

VEXO_AVX2_CLONES float extendSegment (const float* source, float* raw, const float* older, float* destination, int count,
                                      float head, bool keepsMinimum) noexcept
{
    if (keepsMinimum)
        extend<true> (source, raw, older, destination, count, head);
    else
        extend<false> (source, raw, older, destination, count, head);
    return head;
}

VEXO_AVX2_CLONES void segmentTails (const float* segment, float* tails, int width, bool keepsMinimum) noexcept
{
    if (keepsMinimum)
        tailsOf<true> (segment, tails, width);
    else
        tailsOf<false> (segment, tails, width);
}
} // namespace vexo::audio::kernels
