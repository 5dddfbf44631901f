#include "engine/host/ScopedFlushToZero.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
using vexo::ScopedFlushToZero;

// Runs body with the thread's control word set to initial, and gives the word back as it was.
template <typename Body>
void withControlWord (std::uint32_t initial, Body&& body)
{
    const auto original = ScopedFlushToZero::getControlWord();
    ScopedFlushToZero::setControlWord (initial);
    body();
    ScopedFlushToZero::setControlWord (original);
}

TEST (ScopedFlushToZero, SetsBothModesAndRestoresTheCallersWord)
{
#if ! (defined(__SSE__) || defined(_M_X64))
    GTEST_SKIP() << "no SSE control word";
#endif
    // Default word (all exceptions masked, round to nearest), without the flush modes.
    const std::uint32_t callersWord = 0x1F80;
    withControlWord (callersWord, [&] {
        {
            const ScopedFlushToZero scope;
            EXPECT_EQ (ScopedFlushToZero::getControlWord() & 0xFFC0u, callersWord | ScopedFlushToZero::flushModes);

            // A denormal result is flushed while the scope lives.
            volatile float tiny = 1.0e-38f;
            volatile float half = tiny * 0.001f;
            EXPECT_EQ (half, 0.0f);
        }
        EXPECT_EQ (ScopedFlushToZero::getControlWord() & 0xFFC0u, callersWord);
    });
}

TEST (ScopedFlushToZero, RestoresAWordThatHadTheModesOnAndOtherBitsSet)
{
#if ! (defined(__SSE__) || defined(_M_X64))
    GTEST_SKIP() << "no SSE control word";
#endif
    // Round toward zero (bits 13-14) and flush-to-zero already on: nothing of it may be lost.
    const std::uint32_t callersWord = 0x1F80 | 0x6000 | 0x8000;
    withControlWord (callersWord, [&] {
        {
            const ScopedFlushToZero scope;
            EXPECT_EQ (ScopedFlushToZero::getControlWord() & 0xFFC0u, callersWord | 0x40u);
        }
        EXPECT_EQ (ScopedFlushToZero::getControlWord() & 0xFFC0u, callersWord);
    });
}

TEST (ScopedFlushToZero, RestoresWhenAnExceptionLeavesTheScope)
{
#if ! (defined(__SSE__) || defined(_M_X64))
    GTEST_SKIP() << "no SSE control word";
#endif
    withControlWord (0x1F80, [] {
        try
        {
            const ScopedFlushToZero scope;
            throw std::runtime_error ("processing failed");
        }
        catch (const std::runtime_error&)
        {
        }
        EXPECT_EQ (ScopedFlushToZero::getControlWord() & 0xFFC0u, 0x1F80u);
    });
}
} // namespace
