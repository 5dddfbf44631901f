/*
 * Stores queued audio as one contiguous run per channel, beginning at front and total samples
 * long, inside rows of capacity samples. Both kinds of push ask makeRoomFor for the write
 * position, fill the samples there and then raise total. Both forms of pop copy through copyFront
 * before discard moves front on, while read only copies. All channels share front and total, so
 * every change to them applies to the whole queue.
 */
#include "engine/dsp/SignalQueue.h"

#include "engine/audio/VectorPrimitives.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace vexo::audio
{
namespace
{
/** Storage rows twice as long as the room asked for: the queued samples then move back to the start at most once
    for every pushed run as long as the room. */
int capacityFor (int64_t numSamples)
{
    // Doubled in 64 bits so that a large request cannot wrap before the limit is tested. The
    // largest request that passes is 536870911 samples; one more throws.
    const int64_t doubled = 2 * std::max<int64_t> (numSamples, 0);
    if (doubled > std::numeric_limits<int>::max() / 2)
        throw std::bad_alloc();
    return static_cast<int> (doubled);
}
} // namespace

void SignalQueue::reserve (int channels, int numSamples)
{
    const int wantedChannels = std::max ({ channels, numChannels, storage.numChannels, 0 });
    // Takes the queued total into account, so a small request never drops samples. The request is
    // doubled before the comparison: after room for 1000 the capacity is 2000, and asking for 1500
    // still grows it to 3000.
    const int wantedCapacity = std::max (capacityFor (std::max<int64_t> (numSamples, total)), capacity);
    if (wantedChannels == storage.numChannels && wantedCapacity == capacity)
        return;
    if (wantedChannels == 0)
    {
        capacity = wantedCapacity; // nothing to store for channel-less blocks: only their count is kept
        return;
    }

    Signal<float> larger (wantedChannels, wantedCapacity);
    // The total test matters after a channel change, when numChannels may exceed the rows of the
    // old storage; the queue is empty then, and no missing row is read.
    for (int channel = 0; channel < numChannels && total > 0; ++channel)
        primitives::copy (getReadPointer (channel), larger.getWritePointer (channel), static_cast<int> (total));
    storage = std::move (larger);
    capacity = wantedCapacity;
    // Reset only after the copy, which finds the old samples through front; they now start at
    // index 0.
    front = 0;
}

int SignalQueue::makeRoomFor (int blockChannels, int numSamples)
{
    // Handled before the room is computed, because clearing sets total to 0 and so lowers what is
    // needed.
    if (numChannels != blockChannels)
    {
        if (numChannels != -1)
            clear();
        numChannels = blockChannels;
    }

    const int64_t needed = total + numSamples;
    // The sum is capped at the int maximum so that the narrowing cannot wrap; capacityFor then
    // rejects it with bad_alloc.
    if (numChannels > storage.numChannels || needed > capacity)
        reserve (numChannels, static_cast<int> (std::min<int64_t> (needed, std::numeric_limits<int>::max())));
    else if (front + needed > capacity)
    {
        // With capacity 2000, front 1500 and total 300, a push of 250 would end at 2050, so the
        // 300 samples move to index 0 and the new ones go to 300. memmove is required because the
        // old and new ranges can overlap.
        for (int channel = 0; channel < numChannels; ++channel)
            std::memmove (channelStart (channel), getReadPointer (channel), static_cast<size_t> (total) * sizeof (float));
        front = 0;
    }
    return front + static_cast<int> (total);
}

void SignalQueue::push (const Signal<float>& block)
{
    push (block, 0, block.numSamples);
}

void SignalQueue::push (const Signal<float>& block, int first, int count)
{
    if (block.isEmpty() || count < 1)
        return;

    const int end = makeRoomFor (block.numChannels, count);
    for (int channel = 0; channel < numChannels; ++channel)
        primitives::copy (block.getReadPointer (channel) + first, channelStart (channel) + end, count);
    total += count;
}

void SignalQueue::pushSilence (int channels, int numSamples)
{
    // Zero channels is allowed: no row is written, but total still grows.
    if (channels < 0 || numSamples <= 0)
        return;

    const int end = makeRoomFor (channels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        primitives::zero (channelStart (channel) + end, numSamples);
    total += numSamples;
}

void SignalQueue::pop (Signal<float>& destination)
{
    copyFront (destination, static_cast<int> (std::min<int64_t> (destination.numSamples, total)));
    // Passes the full request rather than the copied count: with 100 queued and 128 wanted, 100
    // are copied, 28 become zeros and the queue ends empty.
    discard (destination.numSamples);
}

Signal<float> SignalQueue::pop (int numSamples)
{
    // Channel-less blocks also end here with total unchanged; discard can still lower it.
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
    copyFront (result, static_cast<int> (std::min<int64_t> (result.numSamples, total)));
    return result;
}

void SignalQueue::discard (int numSamples)
{
    if (numSamples >= total)
    {
        total = 0;
        // Rewinding an empty queue gives the next push the whole row without moving samples.
        front = 0;
        return;
    }

    const int removed = std::max (numSamples, 0);
    front += removed;
    total -= removed;
}

void SignalQueue::clear()
{
    total = 0;
    front = 0;
    numChannels = -1;
}

void SignalQueue::copyFront (Signal<float>& destination, int count) const
{
    // Reading past the queued samples or channels is a caller's mistake; it yields silence, never memory outside
    // the queue.
    const int wanted = destination.numSamples;
    // An unset channel count of −1 is treated as zero channels, which makes the whole destination
    // silent.
    const int channelsToCopy = std::min (destination.numChannels, std::max (numChannels, 0));
    for (int channel = 0; channel < destination.numChannels; ++channel)
    {
        float* target = destination.getWritePointer (channel);
        // count must exceed neither total nor the destination's length; both callers take the
        // minimum of the two.
        const int copied = channel < channelsToCopy ? count : 0;
        if (copied > 0)
            primitives::copy (getReadPointer (channel), target, copied);
        primitives::zero (target + copied, wanted - copied);
    }
}
} // namespace vexo::audio
