#pragma once

#include "ui/editor/ProcessorUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace vexo::test
{
/** What an editor did; outlives the editor, so that a test can see what happens after it is gone. */
struct EditorEvents
{
    int updates = 0;
    std::vector<std::pair<int, float>> parameterChanges;
    std::vector<juce::MessageBoxOptions> notices;
};

/** The smallest editor content: one control of each kind the highlighting knows, named after
    parameters of the nine-parameter test processor, laid out at 400 x 300. */
class TestEditor : public vexo::audio::ProcessorUI
{
public:
    static constexpr int initialWidth = 400;
    static constexpr int initialHeight = 300;

    TestEditor (vexo::audio::BaseAudioProcessor& processorToShow, EditorEvents& eventsToRecord)
        : ProcessorUI (processorToShow), events (eventsToRecord)
    {
        threshold.setName ("Threshold");
        threshold.setRange (-30.0, 0.0);
        threshold.setValue (-12.0, juce::dontSendNotification);
        threshold.setNumDecimalPlacesToDisplay (1);
        threshold.setTextValueSuffix (" dB");
        truePeak.setName ("True peak");
        truePeak.setToggleState (true, juce::dontSendNotification);
        autoRelease.setName ("Auto release");

        addAndMakeVisible (threshold);
        addAndMakeVisible (truePeak);
        addAndMakeVisible (autoRelease);
        setSize (initialWidth, initialHeight);
        startListening();
    }

    ~TestEditor() override { stopListening(); }

    void updateUI() override { ++events.updates; }

    void parameterChanged (int parameterIndex, float value) override
    {
        events.parameterChanges.emplace_back (parameterIndex, value);
        ProcessorUI::parameterChanged (parameterIndex, value);
    }

    void paint (juce::Graphics& g) override { drawBackground (g, getWidth(), getHeight()); }

    void resized() override
    {
        ProcessorUI::resized();
        threshold.setBounds (24, 56, 120, 120);
        truePeak.setBounds (176, 72, 150, 28);
        autoRelease.setBounds (176, 120, 150, 32);
    }

    /** Recorded; shown as well when showRealNotices is set (needs a display). */
    void showNotice (const juce::MessageBoxOptions& options) override
    {
        events.notices.push_back (options);
        if (showRealNotices)
            ProcessorUI::showNotice (options);
    }

    bool showRealNotices = false;

    using ProcessorUI::constrainer;
    using ProcessorUI::highlightColours;
    using ProcessorUI::preferencesPage;
    using ProcessorUI::resizeCorner;
    using ProcessorUI::resizeGripListener;

    juce::Slider threshold { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
    juce::ToggleButton truePeak { "True peak" };
    juce::TextButton autoRelease { "Auto release" };

private:
    EditorEvents& events;
};
} // namespace vexo::test
