/*
 * Copies a parameter's description into a plain record; range, default and precision come from
 * virtual calls, so the concrete type supplies them. The current value is left out.
 */
#include "engine/audio/ProcessorParameter.h"

namespace vexo::audio
{
ParameterInfo ProcessorParameter::getInfo() const
{
    ParameterInfo info;
    info.name = name;
    info.unit = unit;
    getRange (info.min, info.max);
    info.defaultValue = getDefaultValue();
    info.precision = getPrecision();
    info.scaleType = scaleType;
    info.isDiscrete = isDiscrete;
    info.isValid = true;
    info.isMetaParameter = isMetaParameter;
    info.isAutomatable = isAutomatable;
    return info;
}
} // namespace vexo::audio
