#include "tests/display/DisplayEvents.h"
#include "tests/support/SnapshotFile.h"
#include "tests/ui/HeaderTestEditor.h"

#include "ui/DarkTheme.h"

#include <gtest/gtest.h>

#include <memory>

// Keyboard focus in the editor under a real pointer and keyboard (xdotool on the virtual display): a click
// leaves no control that Return or Space would click, a click on the background gives the editor the focus,
// and controls reached with Tab answer their keys.
namespace vexo::test
{
namespace
{
/** The header editor in a focused window at the display's top-left corner, in the dark theme (the one that
    outlines a focused button), over a preset list of "Reset", "Alpha" and "Beta". */
class EditorFocusTest : public ::testing::Test
{
protected:
    EditorFocusTest()
    {
        data.writePreset ("Alpha", -3.0f);
        data.writePreset ("Beta", -6.0f);
        processor = std::make_unique<PresetProcessor>();
        editor = std::make_unique<HeaderTestEditor> (*processor);
        editor->setLookAndFeel (&theme);
        // Inside a window of its own, as a plug-in format's wrapper holds it.
        window.setBounds (editor->getLocalBounds());
        window.addAndMakeVisible (*editor);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        // The window gains the focus as a host's window would pass it on; nothing in it is focused on purpose.
        focusWindow (window);
        xdotool ({ "mousemove", "700", "250" });
        startThreshold = threshold();
    }

    ~EditorFocusTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump (100);
        editor.reset();
        window.removeFromDesktop();
        workingDirectory.setAsCurrentWorkingDirectory();
    }

    float threshold() { return processor->getParameterValue (1); }

    /** The centre of a component of the editor on the screen. */
    static juce::StringArray clickOn (juce::Component& component)
    {
        const auto centre = component.getScreenBounds().getCentre();
        return { "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" };
    }

    /** Undo steps on record, counted by taking them back. */
    int undoSteps()
    {
        int steps = 0;
        for (; processor->canUndo(); ++steps)
            processor->undo();
        return steps;
    }

    juce::File workingDirectory = juce::File::getCurrentWorkingDirectory();
    TemporaryDataFolders data;
    DarkTheme theme { localization::English };
    juce::Component window;
    std::unique_ptr<PresetProcessor> processor;
    std::unique_ptr<HeaderTestEditor> editor;
    float startThreshold = 0.0f;
};

TEST_F (EditorFocusTest, FreshWindowAndAClickOnTheBackgroundLeaveTheFocusWithTheEditor)
{
    ASSERT_TRUE (window.getPeer()->isFocused()) << "the window did not get the focus";
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), editor.get()) << "not the first button of the header";
    xdotool ({ "key", "Return", "key", "space" });

    xdotool ({ "mousemove", "600", "200", "click", "1" });
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), editor.get());
    xdotool ({ "key", "Return", "key", "space" });

    EXPECT_EQ (threshold(), startThreshold);
    EXPECT_EQ (processor->getCurrentPresetName(), "Reset");
    EXPECT_EQ (undoSteps(), 0) << "nothing was loaded";
}

TEST_F (EditorFocusTest, ClickedHeaderButtonsKeepNoFocusOutlineOrReturnKey)
{
    auto& previous = editor->header.getPreviousPresetButton();
    const auto pictureOfPrevious = [&] { return previous.createComponentSnapshot (previous.getLocalBounds(), true, 1.0f); };
    const auto untouched = pictureOfPrevious();

    xdotool (clickOn (previous));
    EXPECT_EQ (processor->getCurrentPresetName(), "Beta") << "the click loads the previous preset";
    EXPECT_FLOAT_EQ (threshold(), -6.0f);
    EXPECT_FALSE (previous.hasKeyboardFocus (true));
    xdotool ({ "key", "Return", "key", "space" });
    EXPECT_EQ (processor->getCurrentPresetName(), "Beta") << "Return loads nothing more";

    // No focus outline stays on the button once the pointer has left it.
    xdotool ({ "mousemove", "700", "250" });
    const auto clicked = pictureOfPrevious();
    int differing = 0;
    for (int y = 0; y < clicked.getHeight(); ++y)
        for (int x = 0; x < clicked.getWidth(); ++x)
            differing += clicked.getPixelAt (x, y) != untouched.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
    writeSnapshot (clicked, "focus-previous-after-click.png");

    // The preset button: its menu opens, Escape closes it, and Return afterwards opens nothing.
    auto& presets = editor->header.getCurrentPresetButton();
    xdotool (clickOn (presets));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the preset menu is open";
    pump (200);
    EXPECT_FALSE (presets.hasKeyboardFocus (true));
    xdotool ({ "key", "Return" });
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "Return opened the menu again";
    EXPECT_EQ (undoSteps(), 1) << "one load, by the click";
}

TEST_F (EditorFocusTest, ClosingThePresetSearchLeavesTheFocusWithTheEditor)
{
    auto& search = editor->header.getSearchPresetButton();
    xdotool (clickOn (search));
    ASSERT_TRUE (editor->header.isSearchOpen());
    EXPECT_TRUE (editor->header.getPresetSearchField().hasKeyboardFocus (false)) << "typing goes to the field";
    xdotool ({ "type", "be" });
    EXPECT_EQ (editor->header.getPresetSearchField().getText(), "be");

    xdotool (clickOn (search));
    ASSERT_FALSE (editor->header.isSearchOpen());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), editor.get()) << "not the header's first button";
    xdotool ({ "key", "Return" });
    EXPECT_EQ (processor->getCurrentPresetName(), "Reset");
    EXPECT_EQ (undoSteps(), 0);
}

TEST_F (EditorFocusTest, ClickedComboBoxDoesNotTakeTheArrowKeys)
{
    juce::ComboBox box ("Oversampling");
    box.addItemList ({ "Off", "2x", "4x" }, 1);
    box.setSelectedId (3, juce::dontSendNotification);
    box.setBounds (320, 80, 120, 24);
    editor->addAndMakeVisible (box);

    xdotool (clickOn (box));
    xdotool ({ "key", "Escape" });
    EXPECT_FALSE (box.hasKeyboardFocus (true));
    xdotool ({ "key", "Up", "key", "Return" });
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "Return opened the box's list";
}

TEST_F (EditorFocusTest, ControlsReachedWithTabAnswerTheirKeys)
{
    xdotool ({ "mousemove", "600", "200", "click", "1" });
    xdotool ({ "key", "Tab" });
    auto& previous = editor->header.getPreviousPresetButton();
    ASSERT_TRUE (previous.hasKeyboardFocus (false)) << "Tab goes to the first control of the header";
    xdotool ({ "key", "Return" });
    EXPECT_EQ (processor->getCurrentPresetName(), "Beta");
    writeSnapshot (previous.createComponentSnapshot (previous.getLocalBounds(), true, 2.0f), "focus-previous-by-tab.png");
}
} // namespace
} // namespace vexo::test
