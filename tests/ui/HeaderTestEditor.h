#pragma once

#include "engine/settings/ProcessorSettingsManager.h"
#include "tests/ui/PresetTestSupport.h"
#include "ui/editor/ProcessorHeaderComponent.h"
#include "ui/editor/ProcessorUI.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vexo::test
{
/** Editor content of the kind a product builds: the header across the top and two parameter sliders. */
class HeaderTestEditor : public audio::ProcessorUI
{
public:
    static constexpr int initialWidth = 800;
    static constexpr int initialHeight = 300;
    /** The 40-pixel strip and room below it for the modern theme's subtitle. */
    static constexpr int headerHeight = 56;

    explicit HeaderTestEditor (audio::BaseAudioProcessor& processorToShow) : ProcessorUI (processorToShow)
    {
        for (auto* slider : { &threshold, &ceiling })
            addAndMakeVisible (*slider);
        threshold.setParameter (processorToShow, 1);
        ceiling.setParameter (processorToShow, 2);
        addAndMakeVisible (header);
        header.setProcessorUI (*this);
        setSize (initialWidth, initialHeight);
        startListening();
    }

    ~HeaderTestEditor() override { stopListening(); }

    void updateUI() override
    {
        threshold.updateFromParameter();
        ceiling.updateFromParameter();
    }

    void paint (juce::Graphics& g) override { drawBackground (g, getWidth(), getHeight()); }

    void resized() override
    {
        ProcessorUI::resized();
        header.setBounds (0, 0, getWidth(), headerHeight);
        threshold.setBounds (24, 64, 120, 120);
        ceiling.setBounds (168, 64, 120, 120);
    }

    using ProcessorUI::resizeCorner;

    ProcessorHeaderComponent header;
    ProcessorParameterSlider threshold { "Threshold" };
    ProcessorParameterSlider ceiling { "Ceiling" };
};

/** Both application-data folders in a temporary folder, so presets and help are the test's own. */
struct TemporaryDataFolders : TemporaryPresetFolders
{
    TemporaryDataFolders() { commonData.createDirectory(); }

    /** A preset of the nine-parameter processor setting Threshold (index 1) to threshold. */
    void writePreset (const juce::String& name, float threshold) const
    {
        const auto file = factoryFolder.getChildFile (name + ".xml");
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset><ParameterSettings "
            "processor-id=\"328e1182-ba46-447d-8ebe2c5f209aaee6\"><Parameter id=\"1\" value=\""
            + juce::String (threshold) + "\"/></ParameterSettings><CustomData/></Preset>\n"));
    }
};
} // namespace vexo::test
