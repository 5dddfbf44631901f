#include "engine/dsp/SlidingFilter.h"

#include "engine/dsp/SlidingFilterKernels.h"

#include <algorithm>
#include <limits>

namespace vexo::audio
{
namespace
{
template <typename T, bool keepsMinimum>
constexpr T identity() noexcept
{
    return keepsMinimum ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
}
} // namespace

template <typename T>
void SlidingFilter<T>::Window::clear() noexcept
{
    filled = 0;
    hasPrevious = false;
    width = 0;
}

template <typename T>
template <bool keepsMinimum>
void SlidingFilter<T>::Window::setWidth (int newWidth)
{
    // What the window holds now: the last `width` samples seen (fewer after a reset), oldest first.
    const int fromPrevious = hasPrevious ? std::max (width - filled, 0) : 0;
    kept.clear();
    kept.insert (kept.end(), previousSegment.end() - fromPrevious, previousSegment.end());
    kept.insert (kept.end(), segment.begin(), segment.begin() + filled);

    width = newWidth;
    const auto size = static_cast<size_t> (newWidth);
    segment.resize (size);
    previousSegment.resize (size);
    // One more entry than the segment, never overwritten: the window of a segment's last sample
    // reaches into no earlier segment.
    previousTail.assign (size + 1, identity<T, keepsMinimum>());
    filled = 0;
    hasPrevious = false;
    head = identity<T, keepsMinimum>();

    // Replayed into the new segments; with nothing older behind them they expire by the new width.
    replayed.resize (kept.size());
    filter<keepsMinimum> (kept.data(), replayed.data(), static_cast<int> (kept.size()));
}

template <typename T>
void SlidingFilter<T>::Window::reserve (int maximumWidth)
{
    const auto size = static_cast<size_t> (std::max (maximumWidth, 1));
    for (auto* samples : { &segment, &previousSegment, &kept, &replayed })
        samples->reserve (size);
    previousTail.reserve (size + 1);
}

template <typename T>
template <bool keepsMinimum>
void SlidingFilter<T>::Window::closeSegment() noexcept
{
    kernels::segmentTails (segment.data(), previousTail.data(), width, keepsMinimum);
    segment.swap (previousSegment);
    hasPrevious = true;
    filled = 0;
    head = identity<T, keepsMinimum>();
}

template <typename T>
template <bool keepsMinimum>
void SlidingFilter<T>::Window::filter (const T* source, T* destination, int n) noexcept
{
    int done = 0;
    while (done < n)
    {
        const int run = std::min (n - done, width - filled);
        T* raw = segment.data() + filled;
        // The window of the sample at segment position p reaches back to p + 1 in the previous
        // segment (all identity while there is none).
        const T* older = previousTail.data() + filled + 1;
        head = kernels::extendSegment (source + done, raw, older, destination + done, run, head, keepsMinimum);
        filled += run;
        done += run;
        if (filled == width)
            closeSegment<keepsMinimum>();
    }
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
    const int width = std::max (windowLength, 1);
    output.setSizeForOverwrite (numChannels, source.numSamples);
    if (mode == minimumMode)
        filterChannels<true> (source, output, width);
    else
        filterChannels<false> (source, output, width);

    sampleCounter += source.numSamples;
}

template <typename T>
template <bool keepsMinimum>
void SlidingFilter<T>::filterChannels (const Signal<T>& source, Signal<T>& output, int width)
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& window = windows[static_cast<size_t> (channel)];
        if (window.width != width)
            window.template setWidth<keepsMinimum> (width);
        window.template filter<keepsMinimum> (source.getReadPointer (channel), output.getWritePointer (channel), source.numSamples);
    }
}

template <typename T>
void SlidingFilter<T>::reserve (int channels, int maximumWindowLength)
{
    if (windows.size() < static_cast<size_t> (std::max (channels, 0)))
        windows.resize (static_cast<size_t> (channels));
    for (auto& window : windows)
        window.reserve (maximumWindowLength);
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
