#pragma once

#include <chrono>
#include <thread>

namespace vexo::test
{
/** Waits until done() holds or the limit passes, polling every millisecond; true when it held. Polls rather than
    waiting on a condition variable, so that a test's limit turns a fault into a failure instead of a hung test. */
template <typename Condition>
bool awaitFor (Condition done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
} // namespace vexo::test
