#pragma once

#include "engine/audio/Signal.h"

#include <cstdint>

namespace vexo::audio
{
/** First-in-first-out store of float audio counted in samples: blocks of any length go in, any number of
    samples comes out. The samples are copied into storage of the queue's own, where each channel's queued
    samples lie one after another, oldest first, so that a filter can read them in place (getReadPointer). The
    queue thus holds no block of its producer: however short the blocks are, the producer can reuse its own.

    Room made by reserve is kept; while the queued samples fit in it, nothing allocates: the samples move to the
    storage's start when they reach its end (at most once per reserved length of pushes). Takes no lock; an owner
    that shares it between threads guards it. */
class SignalQueue
{
public:
    /** Makes room for numSamples queued samples of numChannels channels, keeping what is queued; does not
        shrink. Allocates when the room grows. */
    void reserve (int numChannels, int numSamples);

    /** Appends a copy of the block's samples; an empty block is ignored. A block whose channel count differs from
        the queued blocks' clears the queue first. */
    void push (const Signal<float>& block);

    /** The same for the block's samples first … first + count − 1 (within its length). */
    void push (const Signal<float>& block, int first, int count);

    /** Appends numSamples zeros per channel, as push does a silent block of numChannels channels. */
    void pushSilence (int numChannels, int numSamples);

    /** Fills destination's whole shape from the front and removes those samples. Samples or channels the queue
        lacks come out as silence (the caller's mistake). */
    void pop (Signal<float>& destination);

    /** numChannels × numSamples samples taken from the front, or an empty signal (nothing removed) while the
        channel count is unset. */
    Signal<float> pop (int numSamples);

    /** Copies of the first numSamples queued samples (numSamples ≤ total), nothing removed; an empty signal
        while the channel count is unset. */
    Signal<float> read (int numSamples) const;

    /** Drops numSamples samples from the front; at least total empties the queue but keeps the channel count. */
    void discard (int numSamples);

    /** Nothing queued, channel count unset; the room stays. */
    void clear();

    /** The total queued samples of a channel, oldest first, in one run; channel < numChannels. Valid until the
        next push, pushSilence or reserve. */
    const float* getReadPointer (int channel) const noexcept { return channelStart (channel) + front; }
    float* getWritePointer (int channel) noexcept { return channelStart (channel) + front; }

    /** Samples the queue holds without allocating. */
    int getCapacity() const noexcept { return capacity; }

    /** Samples queued per channel. */
    int64_t total = 0;
    /** Channel count of the queued blocks; −1 while unset. */
    int numChannels = -1;

private:
    float* channelStart (int channel) const noexcept
    {
        return storage.storage->data + static_cast<std::ptrdiff_t> (channel) * storage.storage->stride;
    }

    /** Takes the block's channel count (clearing on a change) and makes room for numSamples more behind the
        queued ones; returns where they go in each channel. */
    int makeRoomFor (int blockChannels, int numSamples);

    /** Copies the first count queued samples of every channel into destination from its sample 0; the rest of
        destination's shape becomes silence. */
    void copyFront (Signal<float>& destination, int count) const;

    /** Storage of the queue's own: rows of capacity samples, never shared. */
    Signal<float> storage;
    int capacity = 0;
    /** Where the oldest queued sample lies in every row. */
    int front = 0;
};
} // namespace vexo::audio
