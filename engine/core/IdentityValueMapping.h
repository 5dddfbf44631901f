#pragma once

#include "engine/core/BaseValueMapping.h"

namespace vexo
{
/** The linear scale: values are shown as they are. */
class IdentityValueMapping : public BaseValueMapping
{
public:
    double map (double value) const override { return value; }
    double unmap (double value) const override { return value; }
};
} // namespace vexo
