#pragma once

#include "engine/audio/Signal.h"

namespace vexo::audio
{
/** The module-wide empty signal (no channels, no samples, no storage) that stages copy to reset a
    signal member. Read from any thread; constant-initialised, so it exists before any other static
    initialiser runs. */
extern const Signal<float> emptySignal;
} // namespace vexo::audio
