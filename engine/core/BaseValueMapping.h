#pragma once

namespace vexo
{
/** Maps values onto a display's scale and back. */
class BaseValueMapping
{
public:
    virtual ~BaseValueMapping() = default;
    virtual double map (double value) const = 0;
    virtual double unmap (double value) const = 0;
};
} // namespace vexo
