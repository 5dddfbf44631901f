#pragma once

namespace vexo::testing
{
/** Counts the heap allocations the calling thread makes while it lives (malloc and its relatives,
    which operator new and the signals' aligned storage go through). Counting needs the test
    program's own malloc in front of the C library's, which sanitizer runtimes take for themselves:
    there isAvailable() is false and nothing is counted. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    long count() const noexcept { return allocations; }

    static bool isAvailable() noexcept;

private:
    long allocations = 0;
    long* outer = nullptr;
};
} // namespace vexo::testing
