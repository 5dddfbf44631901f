/*
 * Reads the SSE control word, sets the flush modes for the object's lifetime and writes the saved
 * word back; without SSE, reading gives 0 and writing does nothing.
 */
#include "engine/host/ScopedFlushToZero.h"

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86)
    #include <xmmintrin.h>
    #define VEXO_HAS_MXCSR 1
#else
    #define VEXO_HAS_MXCSR 0
#endif

namespace vexo
{
ScopedFlushToZero::ScopedFlushToZero() noexcept
    : savedWord (getControlWord())
{
    // Or-ing keeps the rounding mode and exception masks: 0x1F80 becomes 0x9FC0.
    setControlWord (savedWord | flushModes);
}

ScopedFlushToZero::~ScopedFlushToZero() noexcept
{
    setControlWord (savedWord);
}

std::uint32_t ScopedFlushToZero::getControlWord() noexcept
{
#if VEXO_HAS_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

void ScopedFlushToZero::setControlWord ([[maybe_unused]] std::uint32_t word) noexcept
{
#if VEXO_HAS_MXCSR
    _mm_setcsr (word);
#endif
}
} // namespace vexo
