#pragma once

// Where the build put the modules under test.

#include <juce_core/juce_core.h>

#include <string>

namespace vexo::test
{
/** The built module of a format: "VST3" (the bundle) or "VST2" (the shared object). */
inline juce::File builtModule (const std::string& format)
{
    return juce::File (format == "VST3" ? VEXO_VST3_MODULE : VEXO_VST2_MODULE);
}
} // namespace vexo::test
