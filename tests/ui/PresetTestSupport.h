#pragma once

#include "engine/settings/ProcessorSettingsManager.h"
#include "tests/support/TemporaryPresetFolders.h"
#include "tests/settings/TestProcessors.h"
#include "tests/ui/TestEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vexo::test
{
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
