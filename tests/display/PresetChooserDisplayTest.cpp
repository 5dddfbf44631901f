/*
 * Opens the export chooser, the import chooser and the preset menu on a real desktop, answers or
 * abandons them, and then checks the windows, the files and the processor's state. Opening returns
 * at once, so a test triggers something and then runs the message loop until the result shows on
 * the desktop. EditorInWindow holds the folders, processor and editor of one pass and clears up
 * what is still open. The dialogs are JUCE's own, so their parts are reached by walking the
 * component tree with findChild and findButton.
 */
#include "tests/display/DisplayEvents.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/ui/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// The preset file choosers and the preset menu open without a modal loop: the editor may close while one is
// open. JUCE's own chooser (this desktop has none of its own) is drawn in the theme's colours, and a name typed
// without ".xml" is saved with it.
namespace vexo::test
{
namespace
{
using audio::ProcessorUI;

// Searches the tree below parent depth first and tests a child before its descendants, so of
// several matches the first along that walk wins. The parent itself is not tested. Returns nullptr
// when nothing matches; the default predicate takes any component of the type.
template <typename Type>
Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& matches = [] (Type&) { return true; })
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && matches (*typed))
            return typed;
        // A child that has the type but fails the predicate is still descended into, so a match
        // nested inside it is found.
        if (auto* found = findChild<Type> (*child, matches))
            return found;
    }
    return nullptr;
}

juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    return findChild<juce::TextButton> (parent, [&] (juce::TextButton& button) { return button.getButtonText() == text; });
}

/** WCAG contrast ratio of a colour drawn over an opaque background: 1 (none) to 21 (black on white); 4.5 is
    readable text. */
double contrastRatio (juce::Colour colour, juce::Colour background)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 value)
        {
            const double v = value / 255.0;
            // The sRGB value is made linear before it is weighted. Dark values lie on a straight
            // piece: 10 / 255 = 0.0392 is just under the limit and gives 0.0392 / 12.92 = 0.0030,
            // while 11 / 255 = 0.0431 already takes the power curve.
            return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    // A translucent colour is blended with the background first, so it is judged by the pixel it
    // produces; a fully transparent one ends at a ratio of 1.
    const double drawn = luminance (background.overlaidWith (colour));
    const double behind = luminance (background);
    // With the larger luminance on top, light on dark and dark on light give the same result:
    // white and black make 1.05 / 0.05 = 21 either way. The 0.05 also keeps the divisor above
    // zero.
    return (std::max (drawn, behind) + 0.05) / (std::min (drawn, behind) + 0.05);
}

/** The editor in a window of its own at the display's top-left corner, focused, over temporary preset folders. */
struct EditorInWindow
{
    EditorInWindow()
    {
        editor = std::make_unique<PresetEditor> (processor, events);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        editor->toFront (true);
        pump (100);
    }

    ~EditorInWindow()
    {
        // Runs also when a failed ASSERT leaves the test early, so an open menu or dialog does not
        // reach the next test. Where the test has already reset the editor, the reset here does
        // nothing. The last pump delivers queued closing callbacks while the processor and folders
        // still exist.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        editor.reset();
        pump (100);
    }

    // Returns nullptr when no chooser appears in time, so callers check it. The dialog is not the
    // caller's to delete, and the pointer is good only until the chooser closes.
    juce::FileChooserDialogBox* openExportChooser()
    {
        editor->exportPreset ({});
        return pumpUntil ([] { return findOnDesktop<juce::FileChooserDialogBox>() != nullptr; })
                   ? findOnDesktop<juce::FileChooserDialogBox>()
                   : nullptr;
    }

    /** Types a name into the open chooser, presses its Save button and waits until the chooser has closed and
        handed the name on (it goes before its answer is handled). */
    static void saveAs (juce::FileChooserDialogBox& dialog, const juce::String& name)
    {
        auto* browser = findChild<juce::FileBrowserComponent> (dialog);
        ASSERT_NE (browser, nullptr);
        browser->setFileName (name);
        auto* save = findButton (dialog, browser->getActionVerb());
        ASSERT_NE (save, nullptr);
        // The click is queued, not handled here; pumpUntil runs it, and after that dialog, browser
        // and save must not be used, as the chooser is gone.
        save->triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return windowsOfType<juce::FileChooserDialogBox>().empty(); })) << "the chooser stayed open";
    }

    /** Waits for the question whether to replace a file. */
    static bool askedToReplace()
    {
        return pumpUntil ([] { return findOnDesktop<juce::AlertWindow>() != nullptr; });
    }

    TemporaryPresetFolders folders;
    PresetProcessor processor;
    EditorEvents events;
    std::unique_ptr<PresetEditor> editor;
};

TEST (PresetChooserDisplay, ChooserListPathNameAndButtonsAreReadableInBothThemes)
{
    inBothThemes ([] (BaseTheme&, const char* themeName)
    {
        EditorInWindow window;
        for (const auto* name : { "Bright master", "Gentle bus", "Loud drums" })
            window.folders.writeFile (window.folders.userFolder.getChildFile (juce::String (name) + ".xml"),
                                      PresetProcessor().createPresetXml ({})->toString());

        auto* dialog = window.openExportChooser();
        ASSERT_NE (dialog, nullptr) << "no chooser";
        auto* list = findChild<juce::FileListComponent> (*dialog);
        ASSERT_NE (list, nullptr);
        // JUCE lists the folder on a background thread, so the rows arrive some time after the
        // dialog. The three files written above must be in the list before its rows are drawn and
        // measured.
        ASSERT_TRUE (pumpUntil ([&] { return list->getModel() != nullptr && list->getModel()->getNumRows() >= 3; })) << "the folder was not listed";
        pump (200);

        for (const auto scale : { 1.0f, 2.0f })
            writeSnapshot (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, scale),
                           juce::String ("file-chooser-") + themeName, scale);

        // The colours the parts are drawn in: list, path box, name box, buttons and title on their backgrounds.
        auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
        auto* pathBox = findChild<juce::ComboBox> (*browser);
        auto* nameBox = findChild<juce::TextEditor> (*browser);
        ASSERT_TRUE (pathBox != nullptr && nameBox != nullptr);
        const struct
        {
            const char* part;
            juce::Colour text, background;
        } parts[] = {
            { "file list", list->findColour (juce::DirectoryContentsDisplayComponent::textColourId),
              list->findColour (juce::ListBox::backgroundColourId) },
            { "selected file", list->findColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId),
              list->findColour (juce::DirectoryContentsDisplayComponent::highlightColourId) },
            { "path box", pathBox->findColour (juce::ComboBox::textColourId), pathBox->findColour (juce::ComboBox::backgroundColourId) },
            { "file name box", browser->findColour (juce::FileBrowserComponent::filenameBoxTextColourId),
              nameBox->findColour (juce::TextEditor::backgroundColourId) },
            { "title", dialog->findColour (juce::FileChooserDialogBox::titleTextColourId), dialog->getBackgroundColour() },
        };
        // EXPECT rather than ASSERT, so one run reports each unreadable part with its two colours.
        for (const auto& part : parts)
            EXPECT_GE (contrastRatio (part.text, part.background), 4.5)
                << part.part << ": " << part.text.toDisplayString (true) << " on " << part.background.toDisplayString (true);
        for (const auto* text : { "Save", "Cancel" })
        {
            auto* button = findButton (*dialog, text);
            ASSERT_NE (button, nullptr) << text;
            EXPECT_GE (contrastRatio (button->findColour (juce::TextButton::textColourOffId),
                                      button->findColour (juce::TextButton::buttonColourId)),
                       4.5)
                << text;
        }

        // And on screen: the first row's name (right of its icon), size and date have pixels that stand out from
        // the list.
        const auto picture = list->createComponentSnapshot (list->getLocalBounds(), true, 1.0f);
        const auto background = list->findColour (juce::ListBox::backgroundColourId);
        // Looks at the first row alone, from the list's top edge down one row height, and counts
        // pixels above the 4.5 limit, which leaves out the faint edges of the glyphs. The right
        // end is cut to the picture's width.
        const auto visiblePixels = [&] (int left, int right)
        {
            int count = 0;
            for (int y = 0; y < list->getRowHeight(); ++y)
                for (int x = left; x < juce::jmin (right, picture.getWidth()); ++x)
                    count += contrastRatio (picture.getPixelAt (x, y), background) > 4.5 ? 1 : 0;
            return count;
        };
        ASSERT_GT (picture.getWidth(), 450) << "a list with size and date columns";
        EXPECT_GT (visiblePixels (32, 200), 20) << "the file name does not show";
        // At the narrowest width let through, 451, this band starts at 451 * 7 / 10 - 80 = 235,
        // right of the 200 where the name's band ends, so the two do not overlap.
        EXPECT_GT (visiblePixels (picture.getWidth() * 7 / 10 - 80, picture.getWidth()), 20) << "size and date do not show";
    });
}

TEST (PresetChooserDisplay, NameTypedWithoutXmlIsSavedWithItAndListed)
{
    EditorInWindow window;
    auto* dialog = window.openExportChooser();
    ASSERT_NE (dialog, nullptr);
    EditorInWindow::saveAs (*dialog, "My Preset");

    EXPECT_TRUE (window.folders.userFolder.getChildFile ("My Preset.xml").existsAsFile());
    EXPECT_FALSE (window.folders.userFolder.getChildFile ("My Preset").exists());
    EXPECT_EQ (window.processor.getCurrentPresetName(), "My Preset");

    // The iterator's true makes it enter submenus too. The menu is read without a createPresetMenu
    // call here, so the export has to have brought it up to date.
    bool listedInMenu = false;
    for (juce::PopupMenu::MenuItemIterator it (window.editor->getPresetMenu(), true); it.next();)
        listedInMenu |= it.getItem().text == "My Preset";
    EXPECT_TRUE (listedInMenu);
    bool listedAsProgram = false;
    for (const auto& entry : window.processor.getProgramList())
        listedAsProgram |= entry.name == "My Preset";
    EXPECT_TRUE (listedAsProgram);
}

TEST (PresetChooserDisplay, NameThatGainsXmlAsksBeforeReplacingThatFile)
{
    EditorInWindow window;
    const auto existing = window.folders.userFolder.getChildFile ("Mine.xml");
    window.folders.writeFile (existing, "kept");

    // The order matters: Cancel must leave the file in place, or the second round would have
    // nothing to ask about. "kept" is no preset, so the content tells whether the file was
    // overwritten.
    for (const auto* answer : { "Cancel", "Replace" })
    {
        SCOPED_TRACE (answer);
        auto* dialog = window.openExportChooser();
        ASSERT_NE (dialog, nullptr);
        EditorInWindow::saveAs (*dialog, "Mine");
        ASSERT_TRUE (EditorInWindow::askedToReplace()) << "nobody asked";
        findOnDesktop<juce::AlertWindow>()->triggerButtonClick (answer);
        // The box is deleted in the call that hands its answer on: once it is gone, the answer has been handled.
        ASSERT_TRUE (pumpUntil ([] { return windowsOfType<juce::AlertWindow>().empty(); })) << "the question stayed open";
        if (juce::String (answer) == "Cancel")
        {
            EXPECT_EQ (existing.loadFileAsString().toStdString(), "kept") << "replaced after Cancel";
            EXPECT_NE (window.processor.getCurrentPresetName(), juce::String ("Mine"));
        }
    }
    EXPECT_TRUE (existing.loadFileAsString().contains ("<Preset")) << "replaced after the second answer";
    EXPECT_EQ (window.processor.getCurrentPresetName(), "Mine");
}

TEST (PresetChooserDisplay, ClosingTheEditorWhileItAsksBeforeReplacingClosesTheQuestion)
{
    EditorInWindow window;
    const auto existing = window.folders.userFolder.getChildFile ("Mine.xml");
    window.folders.writeFile (existing, "kept");
    auto* dialog = window.openExportChooser();
    ASSERT_NE (dialog, nullptr);
    EditorInWindow::saveAs (*dialog, "Mine");
    ASSERT_TRUE (EditorInWindow::askedToReplace()) << "nobody asked";

    window.editor.reset(); // the host closes the editor meanwhile
    EXPECT_TRUE (pumpUntil ([] { return windowsOfType<juce::AlertWindow>().empty(); }))
        << "the question outlived the editor";
    // A question that vanishes unanswered must not replace the file.
    EXPECT_EQ (existing.loadFileAsString().toStdString(), "kept");
}

TEST (PresetChooserDisplay, ClosingTheEditorWhileAChooserOrTheMenuIsOpenIsSafe)
{
    const std::pair<const char*, std::function<void (ProcessorUI&)>> openers[] = {
        { "export", [] (ProcessorUI& editor) { editor.exportPreset ({}); } },
        { "import", [] (ProcessorUI& editor) { editor.importPreset ({}); } },
        { "menu", [] (ProcessorUI& editor) { editor.showPresetMenu (&editor, 200); } },
    };
    for (const auto& [name, open] : openers)
    {
        SCOPED_TRACE (name);
        EditorInWindow window;
        // Set before anything opens, so that a chooser or menu that applied something on closing
        // would show as other values or as an undo step.
        window.processor.setValues (changedValues);
        // Counted with the editor already shown. If this is 1, there are 2 once the chooser or
        // menu is open, and the wait below is for 1 - 1 = 0, with both gone.
        const auto ownWindows = countDesktopWindows();
        ASSERT_TRUE (openWindowFrom (*window.editor, [&] { open (*window.editor); })) << "nothing opened";

        window.editor.reset(); // the host closes the editor meanwhile
        EXPECT_TRUE (pumpUntil ([&] { return countDesktopWindows() == ownWindows - 1; }))
            << countDesktopWindows() - (ownWindows - 1) << " window(s) outlived the editor";
        EXPECT_EQ (window.processor.values(), changedValues);
        EXPECT_FALSE (window.processor.canUndo());
    }
}
} // namespace
} // namespace vexo::test
