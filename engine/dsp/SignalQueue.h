#pragma once

#include "engine/audio/Signal.h"

#include <cstdint>
#include <list>

namespace vexo::audio
{
/** First-in-first-out store of float audio counted in samples: blocks of any length go in (shared,
    not copied), any number of samples comes out (copied). Takes no lock; an owner that shares it
    between threads guards it. */
class SignalQueue
{
public:
    /** Appends a block; an empty block is ignored. A block whose channel count differs from the
        queued blocks' clears the queue first. */
    void push (const Signal<float>& block);

    /** Fills destination's whole shape from the front and removes those samples. The caller makes
        sure total ≥ destination.numSamples and the blocks have destination's channel count. */
    void pop (Signal<float>& destination);

    /** numChannels × numSamples samples taken from the front, or an empty signal (nothing removed)
        while the channel count is unset. */
    Signal<float> pop (int numSamples);

    /** Copies of the first numSamples queued samples (numSamples ≤ total), nothing removed; an empty
        signal while the channel count is unset. */
    Signal<float> read (int numSamples) const;

    /** Drops numSamples samples from the front; at least total empties the queue but keeps the
        channel count. */
    void discard (int numSamples);

    /** No blocks, nothing queued, channel count unset. */
    void clear();

    /** Samples queued per channel. */
    int64_t total = 0;
    /** Queued blocks, oldest first. */
    std::list<Signal<float>> blocks;
    /** Samples of the first block already taken. */
    int frontOffset = 0;
    /** Channel count of the queued blocks; −1 while unset. */
    int numChannels = -1;

private:
    /** List nodes of blocks that left the queue, kept for the next pushes: a queue fed and drained
        block by block on the audio thread then stops allocating. Their signals are empty. */
    std::list<Signal<float>> spareNodes;

    /** Moves the first queued block's node to spareNodes, releasing its samples. */
    void retireFront() noexcept;

    /** Copies the first destination.numSamples samples into destination; samples or channels the
        queue lacks become silence. */
    void copyFront (Signal<float>& destination) const;

    /** Removes numSamples (≤ total) from the front. */
    void removeFront (int numSamples);
};
} // namespace vexo::audio
