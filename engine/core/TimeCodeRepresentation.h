#pragma once

#include "engine/core/BasePropertyRepresentation.h"

namespace vexo
{
/** A 64-bit sample position edited as time code at the given rate. */
class TimeCodeRepresentation : public BasePropertyRepresentation
{
public:
    TimeCodeRepresentation (int propertyIdToUse, const std::string& captionToUse, double sampleRateToUse)
        : BasePropertyRepresentation (propertyIdToUse, captionToUse), sampleRate (sampleRateToUse)
    {
    }

    int getType() const override { return timeCodeType; }

    double sampleRate;
};
} // namespace vexo
