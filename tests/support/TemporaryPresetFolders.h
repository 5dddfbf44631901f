#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <juce_core/juce_core.h>

namespace vexo::test
{
/** Both application-data folders in a temporary folder for the fixture's life, so the preset folders
    of the processors made meanwhile are empty and the test's own. */
struct TemporaryPresetFolders
{
    TemporaryPresetFolders() = default;

    ~TemporaryPresetFolders()
    {
        previousDirectory.setAsCurrentWorkingDirectory();
        root.getFile().deleteRecursively();
    }

    TemporaryPresetFolders (const TemporaryPresetFolders&) = delete;
    TemporaryPresetFolders& operator= (const TemporaryPresetFolders&) = delete;

    /** Writes text as a preset file, creating its folder. */
    static void writeFile (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }

    juce::TemporaryFile root;
    juce::File userData = root.getFile().getChildFile ("config");
    juce::File commonData = root.getFile().getChildFile ("share");
    ScopedEnvironment userEnvironment { "XDG_CONFIG_HOME", userData.getFullPathName().toStdString() };
    ScopedEnvironment commonEnvironment { "XDG_DATA_DIRS", commonData.getFullPathName().toStdString() };
    juce::File factoryFolder = commonData.getChildFile ("Vexo Digital/Zentil/Presets");
    juce::File userFolder = userData.getChildFile ("Vexo Digital/Zentil/Presets");
    juce::File previousDirectory = juce::File::getCurrentWorkingDirectory();
};
} // namespace vexo::test
