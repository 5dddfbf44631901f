#include "engine/dsp/SlidingFilter.h"

#include <algorithm>

namespace vexo::audio
{
template <typename T>
void SlidingFilter<T>::Window::reserve (size_t capacity)
{
    if (capacity <= entries.size())
        return;

    size_t newSize = 16;
    while (newSize < capacity)
        newSize *= 2;

    std::vector<Entry> grown (newSize);
    for (size_t i = 0; i < size; ++i)
        grown[i] = entries[(head + i) & mask];

    entries.swap (grown);
    mask = newSize - 1;
    head = 0;
}

template <typename T>
Signal<T> SlidingFilter<T>::process (const Signal<T>& input)
{
    Signal<T> output;
    process (input, output);
    return output;
}

template <typename T>
void SlidingFilter<T>::process (const Signal<T>& input, Signal<T>& output)
{
    if (input.numChannels != numChannels)
    {
        // Channels that stay keep their windows; added ones start empty.
        for (auto channel = static_cast<size_t> (std::max (numChannels, 0)); channel < windows.size(); ++channel)
            windows[channel].clear();
        numChannels = input.numChannels;
        if (windows.size() < static_cast<size_t> (numChannels))
            windows.resize (static_cast<size_t> (numChannels));
    }

    if (input.isEmpty() || numChannels == 0)
    {
        output = input;
        return;
    }

    // Holding the input keeps its samples readable when output is the same handle or shares its
    // storage: the output then gets storage of its own.
    const Signal<T> source = input;
    const int64_t width = std::max (windowLength, 1);
    output.setSizeForOverwrite (numChannels, source.numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& window = windows[static_cast<size_t> (channel)];
        // A window holds at most width entries between samples, one more while a sample enters.
        window.reserve (static_cast<size_t> (width) + 1);

        if (mode == minimumMode)
            filterChannel<true> (window, source.getReadPointer (channel), output.getWritePointer (channel), source.numSamples, width);
        else
            filterChannel<false> (window, source.getReadPointer (channel), output.getWritePointer (channel), source.numSamples, width);
    }

    sampleCounter += source.numSamples;
}

template <typename T>
template <bool keepsMinimum>
void SlidingFilter<T>::filterChannel (Window& window, const T* source, T* destination, int n, int64_t width) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const int64_t index = sampleCounter + j;
        const T value = source[j];

        // A newer sample at least as extreme makes older ones irrelevant (equal values: newer wins).
        while (! window.isEmpty() && (keepsMinimum ? value <= window.back().value : value >= window.back().value))
            window.popBack();

        window.pushBack ({ value, index });

        while (window.front().sampleIndex <= index - width)
            window.popFront();

        destination[j] = window.front().value;
    }
}

template <typename T>
void SlidingFilter<T>::reset() noexcept
{
    numChannels = 0;
    sampleCounter = 0;
    for (auto& window : windows)
        window.clear();
}

template class SlidingFilter<float>;
} // namespace vexo::audio
