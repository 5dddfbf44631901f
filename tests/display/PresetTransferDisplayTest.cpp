/*
 * Checks a preset's way from one editor to another over the system clipboard, the warning for a
 * file that cannot be read, and the shown preset menu. Copy and paste are issued through
 * presetMenuItemSelected, without a click, while real windows are looked up on the desktop with
 * otherWindows. The menu test leaves the looking to a timer, MenuWatcher, which takes the pictures
 * and closes the menu while the test runs the message loop. The temporary folders are declared
 * before each EditorWindow, so they outlive it.
 */
#include "tests/display/DisplayEvents.h"
#include "tests/ui/PresetTestSupport.h"
#include "tests/support/SnapshotFile.h"
#include "ui/DarkTheme.h"

#include <gtest/gtest.h>

// The preset menu's transfer through the real clipboard, message boxes and the shown menu need a display.
namespace vexo::test
{
namespace
{
using audio::ProcessorUI;

/** Desktop windows other than except. */
std::vector<juce::Component*> otherWindows (const juce::Component& except)
{
    std::vector<juce::Component*> result;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != &except && window->isVisible())
            result.push_back (window);
    return result;
}

/** An editor in a focused window of its own, on the system clipboard. */
struct EditorWindow
{
    EditorWindow()
    {
        // Without a clipboard of its own the editor uses the system's, so one editor can paste
        // what another copied.
        editor.clipboard.reset();
        editor.setWantsKeyboardFocus (true);
        editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible (true);
        editor.toFront (true);
        // A component has to be showing before it can take the focus, so this comes after the
        // window is up.
        editor.grabKeyboardFocus();
        pump (100);
    }

    ~EditorWindow() { editor.removeFromDesktop(); }

    PresetProcessor processor;
    EditorEvents events;
    PresetEditor editor { processor, events };
};

TEST (PresetTransferDisplay, CopyInOneInstancePastesInAnotherThroughTheSystemClipboard)
{
    TemporaryPresetFolders folders;
    EditorWindow source, target;

    source.processor.setValues (otherValues);
    // The name holds a non-ASCII letter and characters that are special in XML, so it arrives
    // unchanged only if encoding and escaping work both ways.
    source.processor.setCurrentPresetName (juce::String::fromUTF8 ("Zw\xc3\xb6lf & <more>"));
    target.processor.setValues (changedValues);

    juce::SystemClipboard::copyTextToClipboard ({});
    target.editor.createPresetMenu();
    juce::PopupMenu::MenuItemIterator items (target.editor.getPresetMenu());
    // Starts as true so that a menu without the paste item fails the check too. The iterator stays
    // on the top level, so an item in a submenu would not be found.
    bool pasteEnabled = true;
    while (items.next())
        if (items.getItem().itemID == ProcessorUI::pastePresetItemId)
            pasteEnabled = items.getItem().isEnabled;
    EXPECT_FALSE (pasteEnabled) << "an emptied clipboard";

    source.editor.presetMenuItemSelected (ProcessorUI::copyPresetItemId);
    pump (50);
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().contains ("<Preset"));

    target.editor.presetMenuItemSelected (ProcessorUI::pastePresetItemId);
    EXPECT_EQ (target.processor.values(), otherValues);
    EXPECT_EQ (target.processor.getCurrentPresetName(), source.processor.getCurrentPresetName());

    target.processor.undo();
    EXPECT_EQ (target.processor.values(), changedValues) << "the paste is one undo step";
}

TEST (PresetTransferDisplay, DamagedImportShowsAWarningOverTheEditor)
{
    TemporaryPresetFolders folders;
    EditorWindow window;
    window.editor.showRealNotices = true;
    window.processor.setValues (changedValues);

    const auto file = folders.root.getFile().getChildFile ("damaged.xml");
    // The text breaks off inside a tag, so it cannot be parsed as XML.
    folders.writeFile (file, "<?xml version=\"1.0\"?><Preset><ParameterSettings");

    // Given a path, the import goes straight to that file, with no chooser to answer.
    window.editor.importPreset (file.getFullPathName());
    pump (200);

    std::vector<juce::AlertWindow*> alerts;
    for (auto* other : otherWindows (window.editor))
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (other))
            alerts.push_back (alert);

    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts.front()->getName(), "Presets");
    EXPECT_EQ (alerts.front()->getNumButtons(), 1);
    EXPECT_TRUE (window.editor.getScreenBounds().contains (alerts.front()->getScreenBounds().getCentre()));
    EXPECT_EQ (window.processor.values(), changedValues);

    alerts.front()->exitModalState (0);
    pump (100);
}

TEST (PresetTransferDisplay, ShownMenuIsAtLeastTheGivenWidthAndDismissingDoesNothing)
{
    TemporaryPresetFolders folders;
    folders.writeFile (folders.userFolder.getChildFile ("Mine.xml"), PresetProcessor().createPresetXml ({})->toString());
    folders.writeFile (folders.factoryFolder.getChildFile ("Mastering/Loud.xml"), PresetProcessor().createPresetXml ({})->toString());

    // Declared before the window and so destroyed after it: the editor refers to this theme for as
    // long as it is set.
    DarkTheme theme (localization::English);
    EditorWindow window;
    window.editor.setLookAndFeel (&theme);
    window.processor.setValues (changedValues);
    juce::SystemClipboard::copyTextToClipboard ("something");

    /** Finds the shown menu from inside its modal loop, takes its picture and dismisses it. */
    struct MenuWatcher : juce::Timer
    {
        explicit MenuWatcher (juce::Component& editorToSkip) : editor (editorToSkip) { startTimer (50); }
        ~MenuWatcher() override { stopTimer(); }

        void timerCallback() override
        {
            const auto windows = otherWindows (editor);
            // ticksShown rises only on ticks that see a window, as && skips it otherwise. The
            // pictures are taken on the third such tick, nominally 100 ms after the window was
            // first seen, which gives it time to be drawn.
            if (! windows.empty() && ++ticksShown > 2)
            {
                width = windows.front()->getWidth();
                picture = windows.front()->createComponentSnapshot (windows.front()->getLocalBounds(), true, 1.0f);
                doublePicture = windows.front()->createComponentSnapshot (windows.front()->getLocalBounds(), true, 2.0f);
            }
            // A valid picture ends the watch; without one it gives up on tick 101, about 5 seconds
            // in. The stopped timer is also the sign the test waits for.
            if (picture.isValid() || ++ticks > 100)
            {
                stopTimer();
                juce::PopupMenu::dismissAllActiveMenus();
            }
        }

        juce::Component& editor;
        int ticks = 0, ticksShown = 0, width = 0;
        juce::Image picture, doublePicture;
    };

    // A menu closes at once while no window of the process has the focus. Without a window manager the
    // focus can flicker while the menu window maps, closing it at once: then it is shown again.
    std::unique_ptr<MenuWatcher> watcher;
    // Each attempt gets a fresh watcher with its counters at zero, started before the menu so that
    // it is already ticking when the menu opens. The loop ends at the first valid picture.
    for (int attempt = 0; attempt < 5 && (watcher == nullptr || ! watcher->picture.isValid()); ++attempt)
    {
        focusWindow (window.editor);
        watcher = std::make_unique<MenuWatcher> (window.editor);
        window.editor.showPresetMenu (&window.editor, 300);
        // The menu opens without a modal loop: wait here until the watcher took its picture or gave up.
        pumpUntil ([&watcher] { return ! watcher->isTimerRunning(); }, 5000);
    }

    ASSERT_TRUE (watcher->picture.isValid()) << "the menu was not shown";
    EXPECT_GE (watcher->width, 300);
    EXPECT_EQ (window.processor.values(), changedValues);
    EXPECT_FALSE (window.processor.canUndo());
    writeSnapshot (watcher->picture, "preset-menu-dark-100.png");
    writeSnapshot (watcher->doublePicture, "preset-menu-dark-200.png");
    window.editor.setLookAndFeel (nullptr);
}
} // namespace
} // namespace vexo::test
