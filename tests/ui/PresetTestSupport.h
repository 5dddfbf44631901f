#pragma once

#include "engine/settings/ProcessorSettingsManager.h"
#include "tests/settings/ScopedEnvironment.h"
#include "tests/settings/TestProcessors.h"
#include "tests/ui/TestEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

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

/** The nine-parameter processor with presets, undo and A/B, as a product with a header is. */
struct PresetProcessor : NineParameterProcessor, ProcessorSettingsManager
{
    PresetProcessor() { initialise (this); }
};

/** The test editor with a clipboard of its own unless it is told to use the system's. */
class PresetEditor : public TestEditor
{
public:
    PresetEditor (audio::BaseAudioProcessor& processorToShow, EditorEvents& eventsToRecord)
        : TestEditor (processorToShow, eventsToRecord)
    {
    }

    /** Unset: the system clipboard (needs a display). */
    std::optional<juce::String> clipboard = juce::String();

protected:
    juce::String readClipboardText() override { return clipboard ? *clipboard : ProcessorUI::readClipboardText(); }

    void writeClipboardText (const juce::String& text) override
    {
        if (clipboard)
            clipboard = text;
        else
            ProcessorUI::writeClipboardText (text);
    }
};
} // namespace vexo::test
