#pragma once

#include <atomic>

namespace vexo::audio
{
/** Reads and clears a parameter's changed flag in one atomic step, so a change that lands meanwhile is not
    lost. A flag that is down is only read: a locked exchange on every block costs the audio thread more than
    the rest of the check, and flags are raised rarely. Acquires what the setter released with the flag (the
    new value). */
inline bool takeChange (std::atomic<bool>& changed) noexcept
{
    return changed.load (std::memory_order_relaxed) && changed.exchange (false, std::memory_order_acq_rel);
}
} // namespace vexo::audio
