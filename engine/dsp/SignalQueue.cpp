#include "engine/dsp/SignalQueue.h"

#include "engine/audio/VectorPrimitives.h"

#include <algorithm>

namespace vexo::audio
{
void SignalQueue::push (const Signal<float>& block)
{
    if (block.isEmpty())
        return;

    if (numChannels != block.numChannels)
    {
        if (numChannels != -1)
            clear();
        numChannels = block.numChannels;
    }

    if (spareNodes.empty())
        blocks.push_back (block);
    else
    {
        blocks.splice (blocks.end(), spareNodes, spareNodes.begin());
        blocks.back() = block;
    }
    total += block.numSamples;
}

void SignalQueue::pop (Signal<float>& destination)
{
    copyFront (destination);
    discard (destination.numSamples);
}

Signal<float> SignalQueue::pop (int numSamples)
{
    if (numChannels <= 0)
        return {};

    Signal<float> result (numChannels, std::max (numSamples, 0));
    pop (result);
    return result;
}

Signal<float> SignalQueue::read (int numSamples) const
{
    if (numChannels <= 0)
        return {};

    Signal<float> result (numChannels, std::max (numSamples, 0));
    copyFront (result);
    return result;
}

void SignalQueue::discard (int numSamples)
{
    if (numSamples >= total)
    {
        while (! blocks.empty())
            retireFront();
        total = 0;
        frontOffset = 0;
        return;
    }

    removeFront (std::max (numSamples, 0));
}

void SignalQueue::clear()
{
    while (! blocks.empty())
        retireFront();
    total = 0;
    frontOffset = 0;
    numChannels = -1;
}

void SignalQueue::copyFront (Signal<float>& destination) const
{
    const int wanted = destination.numSamples;
    const int channelsToCopy = std::min (destination.numChannels, numChannels);
    int written = 0;
    int offset = frontOffset;

    for (auto block = blocks.begin(); block != blocks.end() && written < wanted; ++block)
    {
        const int count = std::min (block->numSamples - offset, wanted - written);
        for (int channel = 0; channel < channelsToCopy; ++channel)
            primitives::copy (block->getReadPointer (channel) + offset,
                              destination.getWritePointer (channel) + written, count);
        written += count;
        offset = 0;
    }

    // Reading past the queued samples or channels is a caller's mistake; it yields silence, never
    // memory outside the blocks.
    for (int channel = 0; channel < destination.numChannels; ++channel)
    {
        const int start = channel < channelsToCopy ? written : 0;
        primitives::zero (destination.getWritePointer (channel) + start, wanted - start);
    }
}

void SignalQueue::removeFront (int numSamples)
{
    total -= numSamples;
    while (numSamples > 0)
    {
        const int available = blocks.front().numSamples - frontOffset;
        if (numSamples < available)
        {
            frontOffset += numSamples;
            return;
        }

        numSamples -= available;
        retireFront();
        frontOffset = 0;
    }
}

void SignalQueue::retireFront() noexcept
{
    blocks.front() = Signal<float>();
    spareNodes.splice (spareNodes.end(), blocks, blocks.begin());
}
} // namespace vexo::audio
