#pragma once

#include "engine/dsp/Signal.h"

#include <cstdint>
#include <vector>

namespace vexo::audio
{
/** For every sample, the maximum (mode 0) or minimum (mode 1) of the last windowLength samples of its
    channel, the current one included, across block boundaries. Amortised constant time per sample
    whatever the window; allocates only when the window or the channel count grows. */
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

    int numChannels = 0;
    /** Window length W in samples, written by the owner. */
    int windowLength = 0;
    /** Index of the first sample of the next block. */
    int64_t sampleCounter = 0;
    /** 0 maximum, 1 minimum; written by the owner. */
    int mode = maximumMode;

private:
    struct Entry
    {
        T value;
        int64_t sampleIndex;
    };

    /** The candidates of one channel's window, oldest first, in a ring that keeps its memory: values
        fall (maximum) or rise (minimum) from front to back. */
    class Window
    {
    public:
        bool isEmpty() const noexcept { return size == 0; }
        const Entry& front() const noexcept { return entries[head]; }
        const Entry& back() const noexcept { return entries[(head + size - 1) & mask]; }
        void popFront() noexcept { head = (head + 1) & mask; --size; }
        void popBack() noexcept { --size; }
        void pushBack (const Entry& entry) noexcept { entries[(head + size) & mask] = entry; ++size; }
        void clear() noexcept { head = size = 0; }

        /** Room for at least capacity entries, keeping the queued ones. */
        void reserve (size_t capacity);

    private:
        std::vector<Entry> entries;
        size_t mask = 0;
        size_t head = 0;
        size_t size = 0;
    };

    template <bool keepsMinimum>
    void filterChannel (Window& window, const T* source, T* destination, int n, int64_t width) noexcept;

    /** One per channel; entries past numChannels are spare, kept for their memory. */
    std::vector<Window> windows;
};
} // namespace vexo::audio
