#pragma once

#include "engine/audio/Signal.h"

namespace vexo::audio
{
/** Readies a per-block working signal for writing without copying samples: its storage is kept when
    large enough and held by no one else (a writer or queue may still hold the last block), and
    replaced by fresh storage otherwise. */
inline void prepareScratch (Signal<float>& scratch, int numChannels, int numSamples)
{
    if (scratch.storage != nullptr && scratch.storage.use_count() > 1)
        scratch = Signal<float> (numChannels, numSamples);
    else
        scratch.setSize (numChannels, numSamples);
}
} // namespace vexo::audio
