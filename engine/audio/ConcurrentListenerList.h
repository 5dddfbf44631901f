#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vexo::audio
{
/** Observers called in registration order, where the list is changed on one thread (the message
    thread) while calls may run on others (host automation on the audio thread).

    Calls walk an immutable snapshot and never lock or allocate, and a call on a list without listeners
    touches nothing but one atomic. A change publishes a new snapshot and, unless the changing thread is
    itself inside a call, waits until no call is walking any snapshot, so once remove returns a listener
    is neither being called nor called again and may be destroyed. A listener that removes itself (or
    another) from inside a call is not called again by later calls; the snapshot in use is freed at a
    later change. Listeners must not wait for the changing thread.

    The calls in progress are told apart by thread in a fixed table, not in thread-local storage, whose
    first use on a thread allocates in a dynamically loaded module: up to maximumTrackedCalls calls at
    once; a listener that changes the list from inside a call made while more were in progress would
    wait for itself. */
template <typename ListenerType>
class ConcurrentListenerList
{
public:
    /** Calls in progress that are told apart by thread. */
    static constexpr int maximumTrackedCalls = 16;

    ConcurrentListenerList()
    {
        for (auto& slot : callingThreads)
            slot.store (std::thread::id());
    }
    ~ConcurrentListenerList() { delete current.load(); }

    ConcurrentListenerList (const ConcurrentListenerList&) = delete;
    ConcurrentListenerList& operator= (const ConcurrentListenerList&) = delete;

    /** Appends; no duplicate check, so a listener added twice is called twice. */
    void add (ListenerType* listener)
    {
        const std::lock_guard<std::mutex> guard (changeLock);
        auto next = copyCurrent();
        if (next->size() >= next->max_size() - 1)
            throw std::length_error ("list too long");
        next->push_back (listener);
        publish (std::move (next));
    }

    /** Removes every registration of listener; an absent one changes nothing. */
    void remove (ListenerType* listener)
    {
        const std::lock_guard<std::mutex> guard (changeLock);
        auto next = copyCurrent();
        const auto oldSize = next->size();
        next->erase (std::remove (next->begin(), next->end(), listener), next->end());
        if (next->size() != oldSize)
            publish (std::move (next));
    }

    /** Calls callback (listener&) for every listener in registration order, on the calling thread. */
    template <typename Callback>
    void call (Callback&& callback) const
    {
        // A listener added meanwhile may miss this call, as it may when it is added just after it.
        if (numListeners.load() == 0)
            return;

        const CallScope scope (*this);
        if (const Snapshot* snapshot = current.load())
            for (auto* listener : *snapshot)
                callback (*listener);
    }

    int size() const noexcept
    {
        return numListeners.load();
    }

private:
    using Snapshot = std::vector<ListenerType*>;

    // Counts the calls in progress and notes the calling thread in a free slot; seq_cst on both sides,
    // so a change either sees the call or the call sees the new snapshot.
    class CallScope
    {
    public:
        explicit CallScope (const ConcurrentListenerList& listToWalk) : list (listToWalk)
        {
            list.activeCalls.fetch_add (1);
            const auto thisThread = std::this_thread::get_id();
            for (auto& slot : list.callingThreads)
            {
                auto free = std::thread::id();
                if (slot.compare_exchange_strong (free, thisThread))
                {
                    claimedSlot = &slot;
                    break;
                }
            }
        }

        ~CallScope()
        {
            if (claimedSlot != nullptr)
                claimedSlot->store (std::thread::id());
            list.activeCalls.fetch_sub (1);
        }

        CallScope (const CallScope&) = delete;
        CallScope& operator= (const CallScope&) = delete;

    private:
        const ConcurrentListenerList& list;
        std::atomic<std::thread::id>* claimedSlot = nullptr;
    };

    bool isInsideCallOnThisThread() const noexcept
    {
        const auto thisThread = std::this_thread::get_id();
        return std::any_of (callingThreads.begin(), callingThreads.end(),
                            [thisThread] (const auto& slot) { return slot.load() == thisThread; });
    }

    std::unique_ptr<Snapshot> copyCurrent() const
    {
        const Snapshot* snapshot = current.load();
        return snapshot == nullptr ? std::make_unique<Snapshot>() : std::make_unique<Snapshot> (*snapshot);
    }

    void publish (std::unique_ptr<Snapshot> next)
    {
        numListeners.store (static_cast<int> (next->size()));
        retired.emplace_back (current.exchange (next.release()));

        // Inside a call on this thread the count never reaches zero: keep the old snapshots for later.
        if (isInsideCallOnThisThread())
            return;

        while (activeCalls.load() != 0)
            std::this_thread::yield();

        retired.clear();
    }

    std::mutex changeLock; // serialises changes only; calls never take it
    std::atomic<Snapshot*> current { nullptr };
    std::atomic<int> numListeners { 0 };
    mutable std::atomic<int> activeCalls { 0 };
    mutable std::array<std::atomic<std::thread::id>, maximumTrackedCalls> callingThreads;
    std::vector<std::unique_ptr<Snapshot>> retired;
};
} // namespace vexo::audio
