#pragma once

#include "engine/audio/CustomDataEntry.h"

#include <vector>

namespace vexo::audio
{
/** Optional second interface of a processor that keeps named binary blobs besides its parameters.
    Found by a dynamic cast from the processor; the binary state and presets carry the blobs. */
class BaseCustomData
{
public:
    virtual ~BaseCustomData() = default;

    /** Fills entries; false when there is nothing to give. */
    virtual bool getCustomData (std::vector<CustomDataEntry>& entries) = 0;

    virtual bool setCustomData (const std::vector<CustomDataEntry>& entries) = 0;
};
} // namespace vexo::audio
