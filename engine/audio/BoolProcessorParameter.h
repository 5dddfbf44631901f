#pragma once

#include "engine/audio/TypedProcessorParameter.h"

#include <string>

namespace vexo::audio
{
/** An on/off parameter shown as "Off" and "On". The two texts are translated when the parameter is
    built; a value outside the two choices shows as "Invalid", translated when it is shown. */
class BoolProcessorParameter : public TypedProcessorParameter<bool>
{
public:
    BoolProcessorParameter (const std::string& name, const std::string& unit, bool defaultValue);
};
} // namespace vexo::audio
