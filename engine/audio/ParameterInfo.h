#pragma once

#include <cstdint>
#include <string>

namespace vexo::audio
{
/** The description of one processor parameter as the host, the editor and presets read it. A
    default-constructed record describes an index without a parameter (isValid false). */
struct ParameterInfo
{
    std::string name;
    std::string unit;
    float min = 0.0f;
    float max = 0.0f;
    float defaultValue = 0.0f;
    int32_t precision = 2;
    int32_t scaleType = 0;
    bool isDiscrete = false;
    bool isValid = false;
    bool isMetaParameter = false;
    bool isAutomatable = true;
};
} // namespace vexo::audio
