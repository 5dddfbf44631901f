#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace vexo::harness
{
/** The per-user properties file the modules read their editor settings from ($XDG_CONFIG_HOME, else ~/.config). */
juce::File getModuleSettingsFile();

/** Stores the editor's UI scaling (percent) in that file for one run, where the module reads it when its editor
    opens, and puts back what the file held before when the run ends (or takes the value out again where it held
    none): the user's editors and hosts keep their own scale. Every other value stays as the module leaves it.
    Store before the module loads (each instance reads the file once, when it is created) and restore after it is
    gone (it writes the file when its editor closes and when it is unloaded). */
class TemporaryUiScaling
{
public:
    /** Null with the reason in error when the file cannot be read or written. */
    static std::unique_ptr<TemporaryUiScaling> store (int percent, juce::String& error);
    /** Restores, if restore was not called. */
    ~TemporaryUiScaling();

    /** Puts the previous value back; false with the reason in error when the file cannot be written. Says what
        the file holds now in report. */
    bool restore (juce::String& report, juce::String& error);

    TemporaryUiScaling (const TemporaryUiScaling&) = delete;
    TemporaryUiScaling& operator= (const TemporaryUiScaling&) = delete;

private:
    explicit TemporaryUiScaling (std::optional<juce::String> previousValue);

    std::optional<juce::String> previous;
    bool restored = false;
};
} // namespace vexo::harness
