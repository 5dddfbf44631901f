/*
 * Implements the typed value behind the float interface: incoming floats are constrained to the
 * type and range, stored atomically and then flagged as changed. The description fields are plain
 * members, so they must be set before other threads use the parameter.
 */
#include "engine/audio/TypedProcessorParameter.h"

#include "engine/audio/RoundToNearest.h"

#include <algorithm>
#include <type_traits>

namespace vexo::audio
{
template <typename T>
TypedProcessorParameter<T>::TypedProcessorParameter()
{
    isDiscrete = ! std::is_same_v<T, float>;
}

template <typename T>
TypedProcessorParameter<T>::TypedProcessorParameter (const std::string& parameterName, const std::string& parameterUnit,
                                                     T minimum, T maximum, T defaultSetting, int decimals)
    : TypedProcessorParameter()
{
    name = parameterName;
    unit = parameterUnit;
    minValue = minimum;
    maxValue = maximum;
    defaultValue = defaultSetting;
    // Stored directly rather than through setValue, so a new parameter does not report a change.
    value.store (defaultSetting);
    scaleType = 0;
    precision = decimals;
}

template <typename T>
T TypedProcessorParameter<T>::constrain (float newValue) const noexcept
{
    if constexpr (std::is_same_v<T, float>)
    {
        if (newValue < minValue)
            return minValue;
        if (newValue > maxValue)
            return maxValue;
        return newValue;
    }
    else
    {
        // Rounding precedes clamping: with a range of 0 to 10, 12.7 becomes 13 and then 10. For
        // bool, 0.5 rounds to false and 0.6 to true, but true survives only if maxValue is true.
        T rounded;
        if constexpr (std::is_same_v<T, bool>)
            rounded = roundToNearest (newValue) != 0;
        else
            rounded = roundToNearest (newValue);

        if (rounded < minValue)
            return minValue;
        return std::min (rounded, maxValue);
    }
}

template <typename T>
void TypedProcessorParameter<T>::setValue (float newValue) noexcept
{
    // Value first, then the flag: the audio thread that sees the flag also sees the value.
    value.exchange (constrain (newValue));
    changed.exchange (true);
}

template <typename T>
void TypedProcessorParameter<T>::getRange (float& min, float& max) const noexcept
{
    min = static_cast<float> (minValue);
    max = static_cast<float> (maxValue);
}

// The member definitions live here, so another value type needs its own line here and in the
// header.
template class TypedProcessorParameter<float>;
template class TypedProcessorParameter<int>;
template class TypedProcessorParameter<bool>;
} // namespace vexo::audio
