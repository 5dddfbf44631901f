/*
 * Puts counting versions of the C heap functions in front of glibc's, unless an address or thread
 * sanitizer is in use. A thread-local pointer leads to the counts to raise; each counter aims it
 * at its own counts when built and restores the previous pointer when destroyed. Nested counters
 * must therefore end in reverse order, on the thread that made them, and a call is credited to the
 * innermost one only.
 */
#include "tests/support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 // The C library's headers define __GLIBC__, so this test must stay below the includes.
 #define VEXO_COUNTS_ALLOCATIONS 1
#else
 #define VEXO_COUNTS_ALLOCATIONS 0
#endif

namespace
{
using Counts = vexo::test::ScopedAllocationCounter::Counts;

// Static TLS of the executable: reading it never allocates, so malloc and free may use it.
thread_local Counts* activeCounts = nullptr;

inline void noteAllocation() noexcept
{
    if (activeCounts != nullptr)
        ++activeCounts->allocations;
}

inline void noteRelease (const void* block) noexcept
{
    if (activeCounts != nullptr && block != nullptr)
        ++activeCounts->releases;
}
} // namespace

#if VEXO_COUNTS_ALLOCATIONS
// The program's definitions come before the C library's; they count and hand on to glibc's own.
extern "C"
{
void* __libc_malloc (size_t size);
void* __libc_calloc (size_t count, size_t size);
void* __libc_realloc (void* block, size_t size);
void* __libc_memalign (size_t alignment, size_t size);
void __libc_free (void* block);

__attribute__ ((visibility ("default"))) void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

__attribute__ ((visibility ("default"))) void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

__attribute__ ((visibility ("default"))) void* realloc (void* block, size_t size)
{
    // Counts as one allocation and no release, even when the block moves.
    noteAllocation();
    return __libc_realloc (block, size);
}

__attribute__ ((visibility ("default"))) void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

__attribute__ ((visibility ("default"))) void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

__attribute__ ((visibility ("default"))) int posix_memalign (void** result, size_t alignment, size_t size)
{
    // Refused requests are not counted. With 8-byte pointers, 24 passes the first test but fails
    // the second, since 24 & 23 is 16.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    noteAllocation();
    void* block = __libc_memalign (alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}

__attribute__ ((visibility ("default"))) void free (void* block)
{
    noteRelease (block);
    __libc_free (block);
}
}
#endif

namespace vexo::test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept : outer (activeCounts)
{
    activeCounts = &counts;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    activeCounts = outer;
}

bool ScopedAllocationCounter::isAvailable() noexcept
{
    return VEXO_COUNTS_ALLOCATIONS != 0;
}
} // namespace vexo::test
