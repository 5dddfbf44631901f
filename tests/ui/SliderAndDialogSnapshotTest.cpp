#include "tests/ui/SliderTestProcessor.h"
#include "tests/support/SnapshotFile.h"
#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/widgets/ProcessorParameterSlider.h"
#include "ui/widgets/RescaleComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Pictures of the parameter slider, the scaling popup and the about dialog in both themes at 100 % and 200 %
// (snapshots/*.png next to the test program), for a look; the probes only make sure something was drawn.
namespace vexo
{
namespace
{
struct ThemeCase
{
    const char* name;
    std::function<std::unique_ptr<BaseTheme>()> make;
};

const ThemeCase themes[] = {
    { "dark", [] { return std::make_unique<DarkTheme> (localization::English); } },
    { "modern", [] { return std::make_unique<ModernTheme> (localization::English); } },
};

/** The content drawn over the theme's background, as a window would show it. */
class Backdrop : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        if (auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel()))
            theme->drawBackground (g, getWidth(), getHeight());
    }
};

/** Snapshots of content at both scales; the backdrop takes the theme, so the children inherit it. */
void snapshotBothScales (juce::Component& content, BaseTheme& theme, const juce::String& baseName)
{
    Backdrop backdrop;
    backdrop.setLookAndFeel (&theme);
    backdrop.setSize (content.getWidth(), content.getHeight());
    backdrop.addAndMakeVisible (content);
    content.setTopLeftPosition (0, 0);

    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt ((float) content.getWidth() * scale));
        test::writeSnapshot (image, baseName + (scale > 1.5f ? "-200.png" : "-100.png"));
    }

    backdrop.removeChildComponent (&content);
    backdrop.setLookAndFeel (nullptr);
}

/** A row of sliders as an editor shows them: rotary knobs with their value box and a linear fader. */
class SliderSheet : public juce::Component
{
public:
    explicit SliderSheet (test::SliderTestProcessor& processor)
    {
        const int indices[] = { test::SliderTestProcessor::gainIndex, test::SliderTestProcessor::ceilingIndex,
                                test::SliderTestProcessor::releaseIndex };
        for (const auto index : indices)
        {
            auto& knob = *knobs.emplace_back (std::make_unique<ProcessorParameterSlider> ("knob"));
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 72, 20);
            knob.setParameter (processor, index);
            addAndMakeVisible (knob);
        }
        fader.setSliderStyle (juce::Slider::LinearHorizontal);
        fader.setTextBoxStyle (juce::Slider::TextBoxRight, false, 64, 20);
        fader.setParameter (processor, test::SliderTestProcessor::gainIndex);
        addAndMakeVisible (fader);
        setSize (300, 150);
    }

    void resized() override
    {
        for (size_t i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds (12 + static_cast<int> (i) * 96, 8, 84, 100);
        fader.setBounds (12, 114, 276, 28);
    }

private:
    std::vector<std::unique_ptr<ProcessorParameterSlider>> knobs;
    ProcessorParameterSlider fader { "fader" };
};

TEST (SliderAndDialogSnapshots, EveryThemeAtBothScales)
{
    for (const auto& themeCase : themes)
    {
        auto theme = themeCase.make();
        const juce::String name (themeCase.name);

        test::SliderTestProcessor processor;
        processor.setParameterValue (test::SliderTestProcessor::gainIndex, 6.5f, nullptr, false);
        processor.setParameterValue (test::SliderTestProcessor::ceilingIndex, -0.3f, nullptr, false);
        processor.setParameterValue (test::SliderTestProcessor::releaseIndex, 250.0f, nullptr, false);
        SliderSheet sliders (processor);
        snapshotBothScales (sliders, *theme, "parameter-slider-" + name);

        float scale = 1.3f;
        RescaleComponent rescale (&scale);
        rescale.setSize (RescaleComponent::idealWidth, RescaleComponent::idealHeight);
        snapshotBothScales (rescale, *theme, "ui-scaling-popup-" + name);

        AboutDialog about;
        about.setTitle ("Zentil");
        snapshotBothScales (about, *theme, "about-dialog-" + name);
    }
}
} // namespace
} // namespace vexo
