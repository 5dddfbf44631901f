#pragma once

#include "engine/core/BasePropertyRepresentation.h"

namespace vexo
{
/** A section title on a settings page; edits no property. */
class HeaderRepresentation : public BasePropertyRepresentation
{
public:
    explicit HeaderRepresentation (const std::string& captionToUse) : BasePropertyRepresentation (-1, captionToUse) {}

    int getType() const override { return headerType; }
};
} // namespace vexo
