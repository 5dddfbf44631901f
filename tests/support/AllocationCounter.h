#pragma once

namespace vexo::test
{
/** Counts the heap calls the calling thread makes while it lives: allocations (malloc and its relatives, which
    operator new and the signals' aligned storage go through) and releases (free, which operator delete goes
    through). Counting needs the program's own malloc and free in front of the C library's, which sanitizer
    runtimes take for themselves: there isAvailable() is false and nothing is counted. The program's definitions
    also serve the plug-in modules it loads, so a host process counts their calls too. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    long allocations() const noexcept { return counts.allocations; }
    long releases() const noexcept { return counts.releases; }
    long heapCalls() const noexcept { return counts.allocations + counts.releases; }

    static bool isAvailable() noexcept;

    struct Counts
    {
        long allocations = 0;
        long releases = 0;
    };

private:
    Counts counts;
    Counts* outer = nullptr;
};
} // namespace vexo::test
