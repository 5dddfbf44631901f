/*
 * Carries blocks of multichannel samples from one producer to one consumer through a ring buffer.
 * The write, read and drop positions are running sample counts, not ring indices; an index is the
 * position modulo the capacity. The producer moves the write and drop positions in push, while the
 * consumer moves the read position. After an overflow the consumer skips ahead to the drop
 * position. Reading leaves samples pending until they are discarded, so successive reads can
 * overlap.
 */
#include "limiter_ui/AnalyzerQueue.h"

#include "engine/audio/VectorPrimitives.h"

#include <algorithm>
#include <limits>

namespace vexo
{
namespace
{
/** Room beyond twice the overflow limit, so that the block arriving at an overflow fits even before the
    consumer has skipped the dropped samples. */
constexpr int64_t extraRoom = 16384;
} // namespace

// Reallocates the ring and restarts all positions at zero. The consumer methods take no lock
// themselves, so the caller must keep them from overlapping this call.
void AnalyzerQueue::prepare (int newNumChannels, int64_t newOverflowLimit)
{
    const std::lock_guard<std::mutex> guard (storageLock);
    numChannels = std::max (newNumChannels, 0);
    overflowLimit = std::max<int64_t> (newOverflowLimit, 0);
    // Without channels or a rate there is nothing to queue.
    const int64_t wanted = numChannels > 0 && overflowLimit > 0 ? 2 * overflowLimit + extraRoom : 0;
    capacity = static_cast<int> (std::min<int64_t> (wanted, std::numeric_limits<int>::max() / 2));
    ring = capacity > 0 ? audio::Signal<float> (numChannels, capacity, 0.0f) : audio::Signal<float>();
    writePosition.store (0);
    readPosition.store (0);
    dropPosition.store (0);
}

AnalyzerQueue::PushResult AnalyzerQueue::push (const audio::Signal<float>& block) noexcept
{
    if (block.isEmpty())
        return PushResult::queued;

    // Never waits: while prepare holds the lock, the block is given up instead.
    const std::unique_lock<std::mutex> guard (storageLock, std::try_to_lock);
    if (! guard.owns_lock() || capacity == 0 || block.numChannels != numChannels)
        return PushResult::dropped;

    const int64_t written = writePosition.load (std::memory_order_relaxed);
    // Acquire pairs with the consumer's release store, so its copying from freed space is finished
    // before that space is overwritten.
    const int64_t read = readPosition.load (std::memory_order_acquire);
    const int64_t dropped = dropPosition.load (std::memory_order_relaxed);

    bool overflowed = false;
    // With a limit of 1000, nothing read and 1200 written, the drop position becomes 1200: the
    // backlog is abandoned and this block is the first one kept.
    if (written - std::max (read, dropped) > overflowLimit)
    {
        dropPosition.store (written, std::memory_order_release);
        overflowed = true;
    }

    // The consumer may still be copying anything after its read position: never write over it.
    const int n = block.numSamples;
    if (written + n - read > capacity)
        return PushResult::dropped;

    const int start = static_cast<int> (written % capacity);
    // The block may wrap: with capacity 18384 and start 18000, 512 samples split into 384 at the
    // end and 128 at the front.
    const int firstPart = std::min (n, capacity - start);
    auto* storage = ring.storage->data;
    const auto stride = static_cast<std::ptrdiff_t> (ring.getStride());
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float* source = block.getReadPointer (channel);
        float* row = storage + channel * stride;
        audio::primitives::copy (source, row + start, firstPart);
        audio::primitives::copy (source + firstPart, row, n - firstPart);
    }
    // Published after the copy, so a consumer that sees the new position also sees the samples.
    writePosition.store (written + n, std::memory_order_release);
    return overflowed ? PushResult::queuedAfterOverflow : PushResult::queued;
}

int64_t AnalyzerQueue::catchUpWithDrops() const noexcept
{
    const int64_t read = readPosition.load (std::memory_order_relaxed);
    const int64_t dropped = dropPosition.load (std::memory_order_acquire);
    if (dropped <= read)
        return read;
    readPosition.store (dropped, std::memory_order_release);
    return dropped;
}

int64_t AnalyzerQueue::getNumPending() const noexcept
{
    // Reads only, so that a first look without the consumer's lock is harmless.
    const int64_t read = std::max (readPosition.load (std::memory_order_acquire), dropPosition.load (std::memory_order_acquire));
    // Loaded last, because a push between the loads could otherwise put the drop position past an
    // older write position and make the count negative.
    return writePosition.load (std::memory_order_acquire) - read;
}

void AnalyzerQueue::read (audio::Signal<float>& destination) const
{
    const int64_t read = catchUpWithDrops();
    const int64_t available = writePosition.load (std::memory_order_acquire) - read;
    const int wanted = destination.numSamples;
    // Without a ring the count stays 0, which also avoids a modulo by zero below.
    const int count = capacity > 0 ? static_cast<int> (std::clamp<int64_t> (available, 0, wanted)) : 0;
    const int start = capacity > 0 ? static_cast<int> (read % capacity) : 0;
    const int firstPart = std::min (count, capacity - start);

    for (int channel = 0; channel < destination.numChannels; ++channel)
    {
        float* target = destination.getWritePointer (channel);
        if (channel < numChannels && count > 0)
        {
            const float* row = ring.getReadPointer (channel);
            audio::primitives::copy (row + start, target, firstPart);
            audio::primitives::copy (row, target + firstPart, count - firstPart);
        }
        // Asking for more than is pending is the caller's mistake: it reads silence.
        const int filled = channel < numChannels ? count : 0;
        audio::primitives::zero (target + filled, wanted - filled);
    }
}

void AnalyzerQueue::discard (int64_t numSamples) noexcept
{
    const int64_t read = catchUpWithDrops();
    const int64_t written = writePosition.load (std::memory_order_acquire);
    // Stops at the write position: with read 100 and written 600, discarding 800 ends at 600.
    // Negative counts discard nothing.
    readPosition.store (std::min (read + std::max<int64_t> (numSamples, 0), written), std::memory_order_release);
}

void AnalyzerQueue::clear() noexcept
{
    catchUpWithDrops();
    readPosition.store (writePosition.load (std::memory_order_acquire), std::memory_order_release);
}
} // namespace vexo
