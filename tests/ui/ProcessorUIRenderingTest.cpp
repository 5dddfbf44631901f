#include "tests/support/DisplayTestSupport.h"
#include "tests/support/SnapshotFile.h"
#include "tests/settings/TestProcessors.h"
#include "tests/ui/TestEditor.h"

#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"

#include <gtest/gtest.h>

#include <memory>

// The editor base with a few controls in both themes at 100 % and 200 %, written next to the test program
// (snapshots/editor-base-*.png) for a look, and probed where the base itself decides what is drawn.
namespace vexo::test
{
namespace
{
TEST (ProcessorUIRendering, BothThemesAtBothScales)
{
    DarkTheme dark (localization::English);
    ModernTheme modern (localization::English);
    const std::pair<BaseTheme*, const char*> themes[] { { &dark, "dark" }, { &modern, "modern" } };

    for (const auto& [theme, name] : themes)
    {
        const ScopedDefaultLookAndFeel scope (*theme);
        NineParameterProcessor processor;
        EditorEvents events;
        TestEditor editor (processor, events);
        editor.setControlHighlight (8, true, juce::Colours::orange); // the host highlights "True peak"

        // What the theme alone paints as the window background, to compare with the editor's.
        juce::Image background (juce::Image::ARGB, TestEditor::initialWidth, TestEditor::initialHeight, true);
        {
            juce::Graphics g (background);
            theme->drawBackground (g, TestEditor::initialWidth, TestEditor::initialHeight);
        }

        for (const int scale : { 1, 2 })
        {
            const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, static_cast<float> (scale));
            test::writeSnapshot (image, juce::String ("editor-base-") + name + "-" + juce::String (scale * 100) + ".png");

            ASSERT_EQ (image.getWidth(), TestEditor::initialWidth * scale) << name;
            ASSERT_EQ (image.getHeight(), TestEditor::initialHeight * scale) << name;

            // Spots no control covers: the theme's background, through drawBackground.
            for (const auto& spot : { juce::Point<int> (4, 4), juce::Point<int> (360, 20), juce::Point<int> (100, 260) })
                EXPECT_EQ (image.getPixelAt (spot.x * scale, spot.y * scale).getARGB(),
                           background.getPixelAt (spot.x, spot.y).getARGB())
                    << name << " at " << scale * 100 << " %, " << spot.toString();
        }
    }
}

TEST (ProcessorUIRendering, WithoutAThemeNothingIsPaintedBehindTheControls)
{
    NineParameterProcessor processor;
    EditorEvents events;
    TestEditor editor (processor, events);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (4, 4).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 260).getAlpha(), 0);
}
} // namespace
} // namespace vexo::test
