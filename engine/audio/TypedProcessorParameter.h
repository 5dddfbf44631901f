#pragma once

#include "engine/audio/ProcessorParameter.h"

#include <atomic>
#include <string>

namespace vexo::audio
{
/** A parameter whose value is a T (float, int or bool), clamped to [minValue, maxValue]; int and
    bool values are rounded to the nearest integer, halves to even. Instantiated for those three. */
template <typename T>
class TypedProcessorParameter : public ProcessorParameter
{
public:
    /** Everything 0 (false); int and bool parameters are discrete. The owner fills in the rest. */
    TypedProcessorParameter();

    /** The usual set-up of a float or int parameter: value = default, linear scale. */
    TypedProcessorParameter (const std::string& name, const std::string& unit, T minValue, T maxValue,
                             T defaultValue, int precision);

    float getValue() const noexcept override { return static_cast<float> (value.load()); }
    float getDefaultValue() const noexcept override { return static_cast<float> (defaultValue); }
    void setValue (float newValue) noexcept override;
    void getRange (float& min, float& max) const noexcept override;

    std::atomic<T> value { T() };
    T defaultValue = T();
    T minValue = T();
    T maxValue = T();

private:
    T constrain (float newValue) const noexcept;
};

extern template class TypedProcessorParameter<float>;
extern template class TypedProcessorParameter<int>;
extern template class TypedProcessorParameter<bool>;
} // namespace vexo::audio
