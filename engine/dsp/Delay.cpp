/*
 * Delays audio by passing it through a queue whose length is the delay. For each block, beginBlock
 * first brings the queue to the wanted length, copyBlock builds the output from the oldest queued
 * samples followed by the input's first ones, and endBlock replaces the samples used with the
 * newest input. The order matters, because copyBlock and endBlock both work from the queue length
 * that beginBlock settled. A change of length is crossfaded inside the queue, with scratch signals
 * that are kept between blocks.
 */
#include "engine/dsp/Delay.h"

#include "engine/audio/VectorPrimitives.h"
#include "engine/dsp/SignalFunctions.h"

#include <algorithm>

namespace vexo::audio
{
template <typename T>
void Delay<T>::reserve (int channels, int maximumLength, int maximumBlockSize)
{
    queue.reserve (channels, std::max (maximumLength, 0) + std::max (maximumBlockSize, 0));
    // A crossfade lasts as long as the new delay, so the scratch signals are sized for the longest
    // one.
    for (auto* scratch : { &fadeOutRamp, &fadeInRamp })
        scratch->setSize (1, std::max (maximumLength, 1));
    for (auto* scratch : { &leaving, &arriving })
        scratch->setSize (std::max (channels, 1), std::max (maximumLength, 1));
}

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
    beginBlock (input.numChannels);
    // beginBlock has already run, so even an empty block applies a changed length or channel count
    // to the line.
    if (numChannels == 0 || input.isEmpty())
    {
        output = input;
        return;
    }

    const Signal<T> source = input; // keeps the samples when output shares them
    copyBlock (source, output);
    endBlock (source);
}

template <typename T>
void Delay<T>::copyBlock (const Signal<T>& input, Signal<T>& output) const
{
    const int n = input.numSamples;
    // A line of 3 samples and a block of 5 give the 3 queued samples and then input samples 0 and
    // 1; a line of 5 and a block of 3 give queued samples alone.
    const int fromLine = std::min (n, getLineLength());
    output.setSizeForOverwrite (numChannels, n);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        T* destination = output.getWritePointer (channel);
        primitives::copy (getLine (channel), destination, fromLine);
        primitives::copy (input.getReadPointer (channel), destination + fromLine, n - fromLine);
    }
}

template <typename T>
void Delay<T>::beginBlock (int channelCount)
{
    // Clearing brings the total to 0, so for a delay above 0 lengthenTo refills the line with
    // zeros instead of fading between unrelated channels.
    if (channelCount != numChannels)
    {
        numChannels = channelCount;
        queue.clear();
    }
    if (numChannels == 0)
        return;

    const int length = std::max (delayLength, 0);
    if (queue.total > length)
        shortenTo (length);
    else if (queue.total < length)
        lengthenTo (length);
}

template <typename T>
void Delay<T>::endBlock (const Signal<T>& input)
{
    if (numChannels == 0 || input.isEmpty())
        return;

    // The samples the block took from the line leave it, and as many of the newest input samples take their
    // place: the line keeps its length.
    const int n = input.numSamples;
    // With 3 samples in the line and a block of 5, input samples 2 to 4 are pushed, since 0 and 1
    // already went straight to the output.
    const int taken = std::min (n, getLineLength());
    queue.discard (taken);
    queue.push (input, n - taken, taken);
}

template <typename T>
void Delay<T>::prepareCrossfade (int length)
{
    fadeOutRamp.setSize (1, length);
    fadeInRamp.setSize (1, length);
    fillFadeRamp (fadeOutRamp.getWritePointer (0), 1.0f, length, 0.0f);
    fillFadeRamp (fadeInRamp.getWritePointer (0), 0.0f, length, 1.0f);
    leaving.setSize (numChannels, length);
    arriving.setSize (numChannels, length);
}

template <typename T>
void Delay<T>::shortenTo (int newLength)
{
    const auto queued = static_cast<int> (queue.total);
    // There are no samples to fade over, so the line is emptied at once and the output becomes the
    // input itself.
    if (newLength == 0)
    {
        queue.discard (queued);
        return;
    }

    // Fade from the samples the old delay would output next (the oldest) to those the new one outputs next (the
    // newest newLength), which then are all the line holds.
    prepareCrossfade (newLength);
    // The two ranges overlap when queued is less than twice newLength: with 5 queued and a new
    // length of 3 they are samples 0 to 2 and 2 to 4. Both products therefore go to scratch before
    // the sum overwrites the newest range.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* line = queue.getWritePointer (channel);
        float* newest = line + queued - newLength;
        primitives::multiply (line, fadeOutRamp.getReadPointer (0), leaving.getWritePointer (channel), newLength);
        primitives::multiply (newest, fadeInRamp.getReadPointer (0), arriving.getWritePointer (channel), newLength);
        primitives::add (leaving.getReadPointer (channel), arriving.getReadPointer (channel), newest, newLength);
    }
    queue.discard (queued - newLength);
}

template <typename T>
void Delay<T>::lengthenTo (int newLength)
{
    const auto queued = static_cast<int> (queue.total);
    if (queued < 1)
    {
        queue.pushSilence (numChannels, newLength);
        return;
    }

    // What the shorter delay would output next fades out, while the same samples, placed newLength − queued
    // later, fade in behind zeros.
    const int zeros = newLength - queued;
    prepareCrossfade (newLength);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float* pending = queue.getReadPointer (channel);
        float* fadingOut = leaving.getWritePointer (channel);
        float* fadingIn = arriving.getWritePointer (channel);
        primitives::multiply (pending, fadeOutRamp.getReadPointer (0), fadingOut, queued);
        primitives::zero (fadingOut + queued, zeros);
        primitives::zero (fadingIn, zeros);
        primitives::multiply (pending, fadeInRamp.getReadPointer (0), fadingIn + zeros, queued);
    }

    // Both products are in scratch by now, so the queue can be emptied. Pushing newLength zeros
    // gives it the new length, and the sums then overwrite them.
    queue.discard (queued);
    queue.pushSilence (numChannels, newLength);
    for (int channel = 0; channel < numChannels; ++channel)
        primitives::add (leaving.getReadPointer (channel), arriving.getReadPointer (channel), queue.getWritePointer (channel),
                         newLength);
}

// The member definitions live here and not in the header, so other code can link against the float
// version alone.
template class Delay<float>;
} // namespace vexo::audio
