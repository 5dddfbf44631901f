#include "engine/dsp/Delay.h"

#include "engine/dsp/SignalFunctions.h"

#include <algorithm>

namespace vexo::audio
{
template <typename T>
Signal<T> Delay<T>::process (const Signal<T>& input)
{
    Signal<T> output;
    process (input, output);
    return output;
}

template <typename T>
void Delay<T>::process (const Signal<T>& input, Signal<T>& output)
{
    if (input.numChannels != numChannels)
    {
        numChannels = input.numChannels;
        queue.clear();
    }

    if (numChannels == 0)
    {
        output = input;
        return;
    }

    const int length = std::max (delayLength, 0);
    if (queue.total > length)
        shortenTo (length);
    else if (queue.total < length)
        lengthenTo (length);

    if (input.isEmpty())
    {
        output = input;
        return;
    }

    queue.push (input);
    output.setSizeForOverwrite (numChannels, input.numSamples);
    queue.pop (output);
}

template <typename T>
void Delay<T>::shortenTo (int newLength)
{
    if (newLength == 0)
    {
        queue.discard (static_cast<int> (queue.total));
        return;
    }

    // Fade from the samples the old delay would output next to those the new one outputs next.
    const auto older = queue.read (newLength);
    queue.discard (static_cast<int> (queue.total - newLength));
    const auto newer = queue.pop (newLength);
    const auto fadeOut = makeFadeRamp (numChannels, 1.0f, newLength, 0.0f);
    const auto fadeIn = makeFadeRamp (numChannels, 0.0f, newLength, 1.0f);
    queue.push (add (multiply (older, fadeOut), multiply (newer, fadeIn)));
}

template <typename T>
void Delay<T>::lengthenTo (int newLength)
{
    const auto queued = static_cast<int> (queue.total);
    if (queued < 1)
    {
        queue.push (Signal<T> (numChannels, newLength, T {}));
        return;
    }

    // What the shorter delay would output next fades out, while the same samples, placed
    // newLength − queued later, fade in behind zeros.
    const auto pending = queue.pop (queued);
    const Signal<T> zeros (numChannels, newLength - queued, T {});
    const auto fadeOut = makeFadeRamp (numChannels, 1.0f, newLength, 0.0f);
    const auto fadeIn = makeFadeRamp (numChannels, 0.0f, newLength, 1.0f);
    queue.push (add (concatenate (multiply (pending, fadeOut), zeros),
                     concatenate (zeros, multiply (pending, fadeIn))));
}

template class Delay<float>;
} // namespace vexo::audio
