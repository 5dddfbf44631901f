#pragma once

#include "engine/audio/ParameterInfo.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vexo::audio
{
/** One parameter value of a processor with its description. Parameters are members of the
    processor that owns them; the description is written in the owner's constructor and read-only
    afterwards, while value and changed flag are atomics that any thread may touch. */
class ProcessorParameter
{
public:
    ProcessorParameter() = default;
    virtual ~ProcessorParameter() = default;

    ProcessorParameter (const ProcessorParameter&) = delete;
    ProcessorParameter& operator= (const ProcessorParameter&) = delete;

    virtual float getValue() const noexcept = 0;
    virtual float getDefaultValue() const noexcept = 0;

    /** Clamps and rounds by type, stores, then raises the changed flag (also when the stored value
        stayed the same). */
    virtual void setValue (float value) noexcept = 0;

    virtual void getRange (float& min, float& max) const noexcept = 0;
    virtual int getPrecision() const noexcept { return precision; }

    /** The description record, with isValid true. */
    ParameterInfo getInfo() const;

    std::string name;
    std::string unit; // the text after the value: "dB", "%", or empty
    int32_t scaleType = 0; // 0 linear, 1 logarithmic mapping of the host's normalised value
    std::function<std::string (float)> valueToText; // empty: the number with precision decimals
    int32_t precision = 0; // decimals shown; also sets the processor's change threshold
    bool isDiscrete = false;
    bool isMetaParameter = false;
    bool isAutomatable = true;

    /** Set by every setValue; the owning processor clears it with takeChange when it consumes it. */
    std::atomic<bool> changed { false };

    /** Reads and clears the changed flag in one atomic step, so a change that lands meanwhile is not lost. A flag
        that is down is only read: a locked exchange on every block costs the audio thread more than the rest of
        the check, and flags are raised rarely. Acquires what the setter released with the flag (the new value). */
    bool takeChange() noexcept
    {
        return changed.load (std::memory_order_relaxed) && changed.exchange (false, std::memory_order_acq_rel);
    }

    /** Message thread only: true while an editor control holds one host gesture open for it. */
    bool gestureActive = false;
};
} // namespace vexo::audio
