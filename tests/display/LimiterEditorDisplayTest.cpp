#include "limiter_ui/LevelMeter.h"
#include "limiter_ui/ZentilUI.h"
#include "tests/display/DisplayEvents.h"
#include "tests/limiter_ui/EditorTestSupport.h"
#include "ui/properties/PropertyEditor.h"

#include <gtest/gtest.h>

#include <memory>

// The limiter editor's display-range menu on a real display: it opens without a modal loop, takes its choice
// from the keyboard, and closes with the editor.
namespace vexo::test
{
namespace
{
/** The limiter's editor in a focused window; the range menu opened from its button (again while a missing
    window manager lets it close at once). */
struct LimiterEditorWindow
{
    LimiterEditorWindow()
    {
        editor = std::make_unique<ZentilUI> (setup.limiter);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }

    bool openRangeMenu()
    {
        // Returns at once: the menu is open while the host's callback is long over.
        return openWindowFrom (*editor, [this] { editor->buttonClicked (&editor->getDynamicRangeButton()); });
    }

    LimiterWithSettings setup;
    std::unique_ptr<ZentilUI> editor;
};

TEST (LimiterEditorDisplay, RangeMenuOpensWithoutAModalLoopAndTakesAKeyboardChoice)
{
    LimiterEditorWindow window;
    ASSERT_TRUE (window.openRangeMenu()) << "the menu did not open";
    xdotool ({ "key", "Down", "key", "Return" }); // the first item, "-10"
    // The choice comes back asynchronously, later on a busy machine.
    pumpUntil ([&] { return window.editor->getGainRange() == -10.0f; });
    EXPECT_FLOAT_EQ (window.editor->getGainRange(), -10.0f);
    EXPECT_EQ (window.editor->getDynamicRangeButton().getButtonText(), "-10");
}

TEST (LimiterEditorDisplay, ClosingTheEditorWhileTheRangeMenuIsOpenClosesTheMenu)
{
    LimiterEditorWindow window;
    const int windowsBefore = countDesktopWindows();
    ASSERT_TRUE (window.openRangeMenu()) << "the menu did not open";
    window.editor.reset();
    EXPECT_TRUE (pumpUntil ([&] { return countDesktopWindows() == windowsBefore - 1; })) << "the menu outlived the editor";
}

// The analyser's settings page opens as a window of its own without a modal loop, and closes with the analyser.
struct CountingMeter : LevelMeter
{
    void applySettings() override
    {
        ++applied;
        LevelMeter::applySettings();
    }
    int applied = 0;
};

PropertyEditor* openSettingsPage (CountingMeter& meter)
{
    meter.buttonClicked (&meter.getSettingsButton()); // returns while the page is open
    const auto page = [] { return dynamic_cast<PropertyEditor*> (juce::Component::getCurrentlyModalComponent()); };
    pumpUntil ([&] { return page() != nullptr; });
    return page();
}

/** Presses the page's button and waits until the page is gone: the analyser deletes it after handling its answer. */
bool closeSettingsPage (juce::Button& button)
{
    button.triggerClick();
    return pumpUntil ([] { return windowsOfType<PropertyEditor>().empty(); })
           && juce::Component::getCurrentlyModalComponent() == nullptr;
}

TEST (AnalyzerSettingsDisplay, PageOpensWithoutAModalLoopAndAppliesOnlyOnOk)
{
    auto meter = std::make_unique<CountingMeter>();
    meter->setSize (200, 300);
    meter->addToDesktop (0);
    meter->setVisible (true);
    pump (100);

    auto* page = openSettingsPage (*meter);
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (page->isOnDesktop()) << "a window of its own";
    EXPECT_EQ (page->getName(), "Analyzer Settings");
    EXPECT_TRUE (closeSettingsPage (page->getCancelButton()));
    EXPECT_EQ (meter->applied, 0);

    page = openSettingsPage (*meter);
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (closeSettingsPage (page->getOkButton()));
    EXPECT_GE (meter->applied, 1);

    ASSERT_NE (openSettingsPage (*meter), nullptr);
    const int windows = countDesktopWindows();
    meter.reset(); // the editor closes while the page is open
    EXPECT_TRUE (pumpUntil ([&] { return countDesktopWindows() == windows - 2; })) << "the page outlived its analyser";
}
} // namespace
} // namespace vexo::test
