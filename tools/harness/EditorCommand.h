#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <ostream>

namespace vexo::harness
{
class HostedPlugin;

/** What `vexo-host editor` was asked to do. */
struct EditorRequest
{
    juce::File module;
    double secondsPerRound = 3.0;
    int rounds = 1;
    int blockSize = 512;
    /** Called once the module is loaded, before it is prepared and before its editor opens (a state to load,
        parameters to set); false with the reason in its second argument fails the command. */
    std::function<bool (HostedPlugin&, juce::String&)> applySettings;
    /** Whether the audio plays through the plug-in's bypassed path. */
    bool bypassed = false;
    /** Where the picture of the last round's window goes; none when empty. */
    juce::File screenshot;
    /** The editor's UI scaling in percent for this run, stored for the module before it loads and replaced by the
        value the settings file held before once the module is gone; the module's own when unset. */
    std::optional<int> uiScalePercent;
};

/** Loads the module, plays the hot test signal through it in real time on an audio thread of its own, and opens
    and closes its editor in a window on the display the given number of rounds, reporting each round on report.
    False with the reason in error when something fails (no display, no module, no editor, no picture). */
bool runEditor (const EditorRequest& request, std::ostream& report, juce::String& error);
} // namespace vexo::harness
