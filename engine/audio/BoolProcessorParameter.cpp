/*
 * Builds an on/off parameter from two translated texts, whose positions 0 and 1 in the list double
 * as the parameter's values.
 */
#include "engine/audio/BoolProcessorParameter.h"

#include "engine/audio/RoundToNearest.h"
#include "engine/core/TranslateHook.h"

#include <vector>

namespace vexo::audio
{
BoolProcessorParameter::BoolProcessorParameter (const std::string& parameterName, const std::string& parameterUnit,
                                                bool defaultSetting)
{
    std::vector<std::string> choices { localization::translateText ("Off"), localization::translateText ("On") };

    name = parameterName;
    unit = parameterUnit;
    minValue = false;
    defaultValue = defaultSetting;
    maxValue = choices.size() > 1;
    value.store (defaultSetting);

    // The list moves into the lambda, so maxValue has to be taken from its size beforehand. A
    // shown value of 1 picks "On"; 2 lies past the end and gives "Invalid".
    valueToText = [choices = std::move (choices)] (float shownValue) -> std::string
    {
        const int choice = roundToNearest (shownValue);
        if (choice >= 0 && choice < static_cast<int> (choices.size()))
            return choices[static_cast<size_t> (choice)];
        return localization::translateText ("Invalid");
    };
}
} // namespace vexo::audio
