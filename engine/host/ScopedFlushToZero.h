#pragma once

#include <cstdint>

namespace vexo
{
/**
    Switches flush-to-zero and denormals-are-zero on for the calling thread while it lives, and puts
    the thread's whole floating-point control and status word back as it found it when it goes, also
    when an exception leaves the scope. Denormal samples would otherwise slow the filters down by
    orders of magnitude on hosts that run their audio threads without these modes.

    On processors without an SSE control word it does nothing.
*/
class ScopedFlushToZero
{
public:
    /** Flush-to-zero (bit 15) and denormals-are-zero (bit 6) of the SSE control word. */
    static constexpr std::uint32_t flushModes = 0x8040;

    ScopedFlushToZero() noexcept;
    ~ScopedFlushToZero() noexcept;

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

    /** The calling thread's control word (0 where there is none). */
    static std::uint32_t getControlWord() noexcept;
    static void setControlWord (std::uint32_t word) noexcept;

private:
    std::uint32_t savedWord;
};
} // namespace vexo
