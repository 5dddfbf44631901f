// The hosted editor under a real pointer on a virtual display: hovering over a control of a freshly opened
// editor, without any click into it, shows the control's tooltip in both modules.

#include "tests/integration/BuiltModules.h"
#include "tests/integration/HarnessRun.h"
#include "tests/support/SnapshotFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using vexo::test::builtModule;

/** The dark theme's tooltip face (JUCE's tooltip colour, which the theme keeps). */
bool isTooltipFace (juce::Colour colour)
{
    const juce::Colour face (0xffeeeebb);
    return std::abs (colour.getRed() - face.getRed()) < 8 && std::abs (colour.getGreen() - face.getGreen()) < 8
           && std::abs (colour.getBlue() - face.getBlue()) < 8;
}

class EditorHoverTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P (EditorHoverTest, TooltipShowsOnTheFirstHoverWithoutAClick)
{
    const auto folder = vexo::test::harnessTestFolder ("hover-" + juce::String (GetParam()));
    ASSERT_TRUE (folder.isDirectory());
    const auto picture = folder.getChildFile ("hover.png");
    const auto steps = folder.getChildFile ("steps.txt");

    // The editor opens at the display's top-left corner, so the pointer goes to the attack knob at its layout
    // position (680 x 424 editor: knob centre at 56, 372) once the editor shows, and stays there.
    steps.replaceWithText ("xdotool mousemove 56 372\n"
                           "xdotool mousemove_relative 1 1\n"
                           "xdotool mousemove_relative -- -1 -1\n"
                           "await tooltip\n"
                           "screenshot " + picture.getFullPathName() + "\n");
    const juce::StringArray arguments { "drive", builtModule (GetParam()).getFullPathName(), steps.getFullPathName() };
    const auto run = vexo::test::runHarness (arguments, { "env", "XDG_CONFIG_HOME=" + folder.getChildFile ("config").getFullPathName(),
                                                          VEXO_XVFB_RUN, "-a", "-s", "-screen 0 1600x1000x24" });
    ASSERT_EQ (run.exitCode, 0) << vexo::test::describe (arguments, run);
    EXPECT_TRUE (run.output.contains ("X errors ignored: 0")) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid()) << run.output;
    vexo::test::writeSnapshot (image, "editor-hover-" + juce::String (GetParam()).toLowerCase() + ".png");

    // The tip of the attack knob is a box of two lines near the pointer.
    int tipPixels = 0;
    const juce::Rectangle<int> nearPointer (0, 250, 400, 174);
    for (int y = nearPointer.getY(); y < juce::jmin (nearPointer.getBottom(), image.getHeight()); ++y)
        for (int x = nearPointer.getX(); x < juce::jmin (nearPointer.getRight(), image.getWidth()); ++x)
            tipPixels += isTooltipFace (image.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_GT (tipPixels, 2000) << "no tooltip beside the pointer\n" << run.output;
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorHoverTest, ::testing::Values ("VST3", "VST2"),
                          [] (const auto& testInfo) { return testInfo.param; });
} // namespace
