#pragma once

#include <juce_core/juce_core.h>

namespace vexo::harness
{
/** The per-user properties file the modules read their editor settings from ($XDG_CONFIG_HOME, else ~/.config). */
juce::File getModuleSettingsFile();

/** Stores the editor's UI scaling (percent) in that file, where the module reads it when its editor opens; keeps
    every other value. False with the reason in error when the file cannot be read or written. Run it before the
    module is loaded: each instance reads the file once, when it is created. */
bool storeUiScaling (int percent, juce::String& error);
} // namespace vexo::harness
