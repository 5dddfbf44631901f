#pragma once

#include "engine/audio/Signal.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vexo
{
/**
    The audio an analyser has not analysed yet: a ring of samples that one producer (the audio thread)
    fills and one consumer (whoever holds the analyser's lock) reads. Neither side waits for the other
    and pushing allocates nothing: the samples are copied into storage made once by prepare.

    The producer may not drop what the consumer is reading, so an overflow only moves a drop mark
    forward; the consumer skips everything before it the next time it looks.
*/
class AnalyzerQueue
{
public:
    enum class PushResult
    {
        queued,
        queuedAfterOverflow,  ///< more than the overflow limit was pending: it was dropped first
        dropped               ///< no room, a channel count other than the prepared one, or prepare running
    };

    AnalyzerQueue() = default;

    /** Consumer side. New storage of numChannels channels; nothing pending. More than overflowLimit
        pending samples count as an overflow; the ring holds twice that and some room for the block that
        arrives then. Waits for a push in progress. */
    void prepare (int numChannels, int64_t overflowLimit);

    /** Producer side: the block's samples go in behind the pending ones. An empty block is ignored
        (queued, nothing added). */
    PushResult push (const audio::Signal<float>& block) noexcept;

    /** Samples per channel waiting to be read; only reads, so any thread may ask. */
    int64_t getNumPending() const noexcept;

    /** Consumer side: copies the first destination.numSamples pending samples (at most getNumPending())
        into destination, whose channel count must be the prepared one; nothing is removed. */
    void read (audio::Signal<float>& destination) const;

    /** Consumer side: removes up to numSamples pending samples. */
    void discard (int64_t numSamples) noexcept;

    /** Consumer side: removes everything pending. */
    void clear() noexcept;

    int getNumChannels() const noexcept { return numChannels; }
    int getCapacity() const noexcept { return capacity; }
    int64_t getOverflowLimit() const noexcept { return overflowLimit; }

private:
    /** The consumer's read position after skipping what an overflow dropped. */
    int64_t catchUpWithDrops() const noexcept;

    audio::Signal<float> ring;
    int numChannels = 0;
    int capacity = 0;
    int64_t overflowLimit = 0;

    // Positions count samples since prepare; a sample's slot is its position modulo the capacity.
    std::atomic<int64_t> writePosition { 0 };
    mutable std::atomic<int64_t> readPosition { 0 };
    std::atomic<int64_t> dropPosition { 0 };

    /** Held by prepare while it replaces the ring; push only tries it and drops the block when busy. */
    std::mutex storageLock;
};
} // namespace vexo
