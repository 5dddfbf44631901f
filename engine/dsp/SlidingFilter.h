#pragma once

#include "engine/audio/Signal.h"

#include <cstdint>
#include <vector>

namespace vexo::audio
{
/** For every sample, the maximum (mode 0) or minimum (mode 1) of the last windowLength samples of its
    channel, the current one included, across block boundaries. Constant time per sample whatever
    the window; allocates only when the window or the channel count grows. When the window grows,
    samples that had already left the shorter window do not come back. Samples should not be NaN. */
template <typename T>
class SlidingFilter
{
public:
    enum Mode
    {
        maximumMode = 0,
        minimumMode = 1
    };

    virtual ~SlidingFilter() = default;

    /** The running extremum, with the input's shape. A window below 1 counts as 1. */
    Signal<T> process (const Signal<T>& input);

    /** The same into output, whose storage is reused when it is unshared and large enough: a caller
        that keeps its output handle runs without allocating. */
    void process (const Signal<T>& input, Signal<T>& output);

    /** Every channel restarts from an empty window and the sample count from 0; windowLength and mode
        stay. */
    void reset() noexcept;

    /** Makes room for numChannels channels and windows up to maximumWindowLength: within them neither a block
        nor a change of the window allocates. */
    void reserve (int numChannels, int maximumWindowLength);

    int numChannels = 0;
    /** Window length W in samples, written by the owner. */
    int windowLength = 0;
    /** Index of the first sample of the next block. */
    int64_t sampleCounter = 0;
    /** 0 maximum, 1 minimum; written by the owner. */
    int mode = maximumMode;

private:
    /** One channel's window, kept as segments of W samples (van Herk / Gil-Werman): the running
        extremum of the segment being filled and, for the segment before it, the extremum from each
        sample to its end. A window then spans the tail of the previous segment and the head of the
        current one, so each output is one comparison, branch-free, whatever W is. */
    class Window
    {
    public:
        /** Empty: nothing seen since the start or a reset. */
        void clear() noexcept;

        /** Restructures for a window of width samples, keeping what the window held: the samples
            newer than the last width in use stay candidates (the ones already dropped do not
            return when the window grows). Allocates only when the width exceeds every earlier one. */
        template <bool keepsMinimum>
        void setWidth (int newWidth);

        template <bool keepsMinimum>
        void filter (const T* source, T* destination, int n) noexcept;

        /** Room for widths up to maximumWidth. */
        void reserve (int maximumWidth);

        int width = 0;

    private:
        template <bool keepsMinimum>
        void closeSegment() noexcept;

        std::vector<T> segment;         // raw samples of the segment being filled
        std::vector<T> previousSegment; // raw samples of the one before (for a change of width)
        std::vector<T> previousTail;    // extremum from each sample of the previous segment to its end
        std::vector<T> kept;            // what the window held, while setWidth replays it
        std::vector<T> replayed;        // the replay's output, not used
        int filled = 0;                 // samples in the current segment
        bool hasPrevious = false;
        T head {};                      // extremum of the current segment so far
    };

    template <bool keepsMinimum>
    void filterChannels (const Signal<T>& source, Signal<T>& output, int width);

    /** One per channel; entries past numChannels are spare, kept for their memory. */
    std::vector<Window> windows;
};
} // namespace vexo::audio
