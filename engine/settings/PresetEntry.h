#pragma once

#include <juce_core/juce_core.h>

namespace vexo
{
/** One entry of the program list: the name shown and the preset file's full path.
    The reset entry has no file; its path is resetPath. */
struct PresetEntry
{
    juce::String name;
    juce::String path;

    static constexpr const char* resetPath = "#RESET#";
};
} // namespace vexo
