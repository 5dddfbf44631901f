/*
 * Drives an editor's preset menu and Preferences page against processors with presets in temporary
 * folders, and judges the outcome by parameter values, preset name, undo state and recorded
 * notices. Menus are turned into text rows so that a whole menu can be compared at once, and
 * choosing an item means passing its id to the editor. Preset ids count from the first preset id
 * along the program list, so a test writes its files first, then has the list built, then uses
 * ids. The later tests show the Preferences page, apply changes through its controls and check
 * that the page is reused and refreshed.
 */
#include "tests/ui/PresetTestSupport.h"

#include "engine/core/GlobalProperties.h"
#include "engine/core/MultipleChoiceRepresentation.h"
#include "engine/settings/Localization.h"
#include "engine/settings/PresetEntry.h"
#include "engine/settings/SettingsKey.h"
#include "ui/properties/BasePropertyUiElement.h"
#include "ui/properties/PropertyEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test
{
namespace
{
using audio::ProcessorUI;

/** One line per menu row, sub-menus indented below their row: "# section", "---", "> folder",
    "text =id", with " (disabled)" and " (ticked)" where they apply. */
std::vector<std::string> describe (const juce::PopupMenu& menu, const std::string& indent = {})
{
    std::vector<std::string> rows;
    // The iterator stands before the first item, so next() has to succeed before getItem() may be
    // called.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string row = indent;
        // The kinds are tested in this order so that each row gets one form. Headings, separators
        // and folders are shown without an id, because they are not chosen by one.
        if (item.isSectionHeader)
            row += "# " + item.text.toStdString();
        else if (item.isSeparator)
            row += "---";
        else if (item.subMenu != nullptr)
            row += "> " + item.text.toStdString();
        else
            row += item.text.toStdString() + " =" + std::to_string (item.itemID);

        // Headings and separators cannot be chosen in the first place, so a disabled mark on them
        // would only be noise.
        if (! item.isSeparator && ! item.isSectionHeader && ! item.isEnabled)
            row += " (disabled)";
        if (item.isTicked)
            row += " (ticked)";
        rows.push_back (row);

        // The rows of a sub-menu follow their folder directly, two spaces deeper per level: "Loud"
        // inside "Mastering" becomes "  Loud =8450".
        if (item.subMenu != nullptr)
            for (const auto& subRow : describe (*item.subMenu, indent + "  "))
                rows.push_back (subRow);
    }
    return rows;
}

// The end that the expected menus have in common. It holds for an empty clipboard, which is why
// the paste row is disabled.
const std::vector<std::string> importExportRows { "# Import & export",
                                                  "Save user preset file... =8208",
                                                  "Load user preset file... =8209",
                                                  "---",
                                                  "Copy to clipboard =8210",
                                                  "Paste from clipboard =8211 (disabled)" };

// The first list is taken by value, so the rows are appended to a copy and the shared second list
// stays as it is.
std::vector<std::string> concat (std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}

// Gives each test its own folders, processor, editor and recorders, so nothing carries over from
// one test to the next through them.
class PresetMenuTest : public ::testing::Test
{
protected:
    PresetMenuTest()
    {
        // The qualified call names the settings manager's own listener list, the one that
        // announces preset names.
        processor.ProcessorSettingsManager::addListener (&names);
    }

    // Must happen in the destructor's body: names is the last member and therefore the first to be
    // destroyed, while the processor would still hold a pointer to it.
    ~PresetMenuTest() override { processor.ProcessorSettingsManager::removeListener (&names); }

    /** A preset file of the test processor holding values. */
    static juce::String presetText (const std::vector<float>& values)
    {
        // A separate processor writes the XML, so preparing a file leaves the processor under
        // test, its name and its undo steps untouched.
        PresetProcessor source;
        source.setValues (values);
        return source.createPresetXml ({})->toString();
    }

    /** The factory folder with a preset and a sub-folder, and one user preset. */
    void writeFactoryAndUserPresets()
    {
        // "Gentle" and "Mine" hold the same values and "Loud" holds others, so a test that must
        // tell the first two apart has to look at the preset name.
        folders.writeFile (folders.factoryFolder.getChildFile ("Gentle.xml"), presetText (changedValues));
        folders.writeFile (folders.factoryFolder.getChildFile ("Mastering/Loud.xml"), presetText (otherValues));
        folders.writeFile (folders.userFolder.getChildFile ("Mine.xml"), presetText (changedValues));
    }

    /** Records the preset names the manager announces. */
    struct NameRecorder : ProcessorSettingsManager::Listener
    {
        // Keeps repeated names too, so a change that is announced twice shows up in a comparison.
        void presetChanged (const juce::String& name) override { presets.add (name); }
        juce::StringArray presets;
    };

    // The order of the members matters: the editor refers to the processor and the events, so both
    // come before it, and the folders are there before all of them.
    TemporaryPresetFolders folders;
    PresetProcessor processor;
    EditorEvents events;
    PresetEditor editor { processor, events };
    NameRecorder names;
};

//==============================================================================
TEST_F (PresetMenuTest, MenuListsTheTreeInSectionsThenImportAndExport)
{
    writeFactoryAndUserPresets();
    // Ids follow the program list and not the order on screen: Reset is 8448 + 0, Gentle + 1, Loud
    // + 2 and Mine + 3, although the Mastering folder is shown first.
    editor.createPresetMenu();

    // The program list: reset, factory presets, factory sub-folder presets, user presets.
    EXPECT_EQ (describe (editor.getPresetMenu()), concat ({ "# Factory presets",
                                                            "> Mastering",
                                                            "  Loud =8450",
                                                            "Gentle =8449",
                                                            "Reset =8448",
                                                            "# User presets",
                                                            "Mine =8451" },
                                                          importExportRows));
}

TEST_F (PresetMenuTest, EachOpeningRescansTheFolders)
{
    editor.createPresetMenu();
    EXPECT_EQ (describe (editor.getPresetMenu()),
               concat ({ "# Factory presets", "Reset =8448", "# User presets" }, importExportRows))
        << "no user presets: the user section is empty";

    // Without factory presets the new file is the first entry after Reset and gets 8448 + 1 =
    // 8449.
    folders.writeFile (folders.userFolder.getChildFile ("Later.xml"), presetText (otherValues));
    editor.createPresetMenu();
    EXPECT_EQ (describe (editor.getPresetMenu()),
               concat ({ "# Factory presets", "Reset =8448", "# User presets", "Later =8449" }, importExportRows))
        << "a file added while the editor is open, and the menu rebuilt, not appended to";
}

TEST_F (PresetMenuTest, PasteIsEnabledOnlyWithClipboardTextAndAppliesOnlyAPreset)
{
    struct Case
    {
        const char* name;
        juce::String clipboard;
        bool enabled;
    };
    // Whether the row is enabled depends on there being text at all, and whether the text is a
    // preset is decided on pasting. The last case loses its final 40 characters and with them the
    // closing tag, so it is no longer well-formed XML.
    const Case cases[] = {
        { "empty clipboard", "", false },
        { "plain text", "not a preset", true },
        { "other XML", "<?xml version=\"1.0\"?><Settings><Value id=\"1\"/></Settings>", true },
        { "cut-short preset", presetText (otherValues).dropLastCharacters (40), true },
    };

    // These values are neither the defaults nor those in the cut-short preset, so a reset or a
    // partial load would be noticed. Setting them leaves no undo step, which the check on
    // canUndo() relies on.
    processor.setValues (changedValues);
    for (const auto& c : cases)
    {
        editor.clipboard = c.clipboard;
        editor.createPresetMenu();
        EXPECT_EQ (describe (editor.getPresetMenu()).back(),
                   std::string ("Paste from clipboard =8211") + (c.enabled ? "" : " (disabled)"))
            << c.name;

        // Sent for the disabled row as well, so the handler itself has to cope with an empty
        // clipboard.
        editor.presetMenuItemSelected (ProcessorUI::pastePresetItemId);
        EXPECT_EQ (processor.values(), changedValues) << c.name;
        EXPECT_FALSE (processor.canUndo()) << c.name << ": nothing applied, so no undo step either";
        EXPECT_EQ (processor.getCurrentPresetName(), "Reset") << c.name;
    }
}

TEST_F (PresetMenuTest, PresetIdsLoadTheirProgramListEntryWithAnUndoStep)
{
    writeFactoryAndUserPresets();
    // Builds the program list that the ids below refer to. Before this call the new files are not
    // in it.
    editor.createPresetMenu();

    struct Case
    {
        int result;
        std::vector<float> values;
        const char* presetName;
    };
    const Case cases[] = {
        { 8450, otherValues, "Loud" },
        { 8449, changedValues, "Gentle" },
        { 8448, processor.defaults(), "Reset" },
    };

    for (const auto& c : cases)
    {
        processor.setValues (changedValues);
        // Starting from values that no preset holds makes each load visible, and makes the undo at
        // the end of the round distinguishable from it.
        processor.setValues ({ 1.0f, -1.0f }); // differs from every preset
        const auto before = processor.values();

        editor.presetMenuItemSelected (c.result);
        EXPECT_EQ (processor.values(), c.values) << c.result;
        EXPECT_EQ (processor.getCurrentPresetName(), c.presetName) << c.result;
        // The index is the id less the first preset id: 8450 - 8448 = 2 for "Loud".
        EXPECT_EQ (processor.getCurrentPresetIndex(), c.result - ProcessorUI::firstPresetItemId) << c.result;

        processor.undo();
        EXPECT_EQ (processor.values(), before) << c.result << ": the replaced settings come back";
    }
}

TEST_F (PresetMenuTest, ResultsWithoutAPresetItemDoNothing)
{
    processor.setValues (changedValues);
    // JUCE reports 0 when a menu is dismissed. 8207 and 8212 lie just outside the import and
    // export ids 8208 to 8211, and 8447 is one below the first preset id, so an off-by-one in a
    // range check is caught.
    for (const int result : { 0, -1, 100, 8207, 8212, 8447 })
    {
        editor.presetMenuItemSelected (result);
        EXPECT_EQ (processor.values(), changedValues) << result;
        EXPECT_FALSE (processor.canUndo()) << result;
        EXPECT_TRUE (events.notices.empty()) << result;
    }
}

//==============================================================================
TEST_F (PresetMenuTest, ExportedFileImportsBackWithItsName)
{
    struct Case
    {
        const char* fileName;
        const char* presetName;
        bool listed; // the folders list .xml files only
    };
    // The preset name is the file name without its ".xml" ending. A dot elsewhere stays, so "v1.2
    // Loud.xml" gives "v1.2 Loud" and not "v1".
    const Case cases[] = {
        { "Bright.xml", "Bright", true },
        { "NoDot", "NoDot", false },
        { "v1.2 Loud.xml", "v1.2 Loud", true },
    };

    for (const auto& c : cases)
    {
        const auto file = folders.userFolder.getChildFile (c.fileName);
        processor.setValues (otherValues);
        // The previous round announced names too, and the comparison below expects exactly the one
        // from this export.
        names.presets.clear();

        editor.exportPreset (file.getFullPathName());
        ASSERT_TRUE (file.existsAsFile()) << c.fileName;
        EXPECT_EQ (processor.getCurrentPresetName(), c.presetName) << c.fileName;
        EXPECT_EQ (names.presets, juce::StringArray (c.presetName)) << c.fileName << ": the header hears of it";
        // The menu is read without calling createPresetMenu(), so a listed row proves that the
        // export rebuilt it. The file is the sole user preset and there are no factory presets,
        // hence 8449.
        const auto rows = describe (editor.getPresetMenu());
        EXPECT_EQ (std::find (rows.begin(), rows.end(), std::string (c.presetName) + " =8449") != rows.end(), c.listed)
            << c.fileName << ": the menu is rebuilt after the export";

        // Goes back to the defaults, so that the import has something to change and the undo after
        // it has a known state to return to.
        processor.setCurrentPreset (0);
        ASSERT_EQ (processor.values(), processor.defaults());

        editor.importPreset (file.getFullPathName());
        EXPECT_EQ (processor.values(), otherValues) << c.fileName;
        EXPECT_EQ (processor.getCurrentPresetName(), c.presetName) << c.fileName;

        processor.undo();
        EXPECT_EQ (processor.values(), processor.defaults()) << c.fileName << ": the import is one undo step";
        EXPECT_TRUE (events.notices.empty()) << c.fileName;
        // Removed so that the next case's file is again the first entry after Reset, with id 8449.
        file.deleteFile();
    }
}

// Only ".xml" files are listed as presets: a name chosen in the file chooser without that ending gets it.
TEST (PresetFileName, ChosenNameGetsXmlUnlessItEndsSoInAnyCase)
{
    // The ending is added and nothing is replaced: "v1.2" becomes "v1.2.xml", keeping ".2", and
    // "Mix.xml.bak" gets a second ending because its last one is ".bak".
    const struct
    {
        const char* chosen;
        const char* saved;
    } cases[] = {
        { "My Preset", "My Preset.xml" }, { "Loud.xml", "Loud.xml" },   { "Loud.XML", "Loud.XML" },
        { "My.Preset", "My.Preset.xml" }, { "v1.2", "v1.2.xml" },       { "Mix.xml.bak", "Mix.xml.bak.xml" },
    };
    // The folder merely supplies full paths to compare, and the test creates no file in it.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const auto& c : cases)
        EXPECT_EQ (audio::ProcessorUI::withPresetExtension (folder.getChildFile (c.chosen)), folder.getChildFile (c.saved))
            << c.chosen;
}

TEST_F (PresetMenuTest, FailedExportKeepsTheNameAndSaysSo)
{
    // An ordinary file stands where a folder would be needed, so the export fails without
    // depending on access rights or a full disk.
    const auto blocker = folders.userFolder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, so nothing can be written below it"));

    editor.exportPreset (blocker.getChildFile ("Sub.xml").getFullPathName());
    // Name and listeners must stay as they were, because the preset counts as saved only once its
    // file is written.
    EXPECT_EQ (processor.getCurrentPresetName(), "Reset");
    EXPECT_TRUE (names.presets.isEmpty());
    // Asserted and not merely expected, because front() on an empty list is undefined.
    ASSERT_EQ (events.notices.size(), 1u);
    EXPECT_EQ (events.notices.front().getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (events.notices.front().getMessage().contains ("Sub.xml"));
}

TEST_F (PresetMenuTest, ImportOfADamagedFileChangesNothingAndSaysSo)
{
    const auto goodText = presetText (otherValues);
    // Well-formed and complete, but with another processor's id, so this text gets past the checks
    // that stop the other cases.
    auto otherProcessorText = goodText.replace ("328e1182-ba46-447d-8ebe2c5f209aaee6", "11111111-2222-3333-444455556666");
    // If the id were not found, replace() would return the text unchanged and the case would
    // silently import a good preset.
    ASSERT_NE (otherProcessorText, goodText);

    struct Case
    {
        const char* name;
        std::optional<juce::String> text; // none: no file at all
        // Whether the redo step survives the failed import. It is lost when loading gets as far as
        // recording an undo step.
        bool keepsHistory;
    };
    const Case cases[] = {
        { "missing file", std::nullopt, true },
        { "empty file", juce::String(), true },
        { "cut short", goodText.substring (0, goodText.length() / 2), true },
        { "bytes that are no text", juce::String::fromUTF8 ("\xff\xfe\x00\x01", 4), true },
        { "XML of something else", "<?xml version=\"1.0\"?><Settings/>", true },
        // Whether it belongs here is only known while it loads, after the undo step was recorded.
        { "another processor's preset", otherProcessorText, false },
    };

    for (const auto& c : cases)
    {
        const auto file = folders.root.getFile().getChildFile ("damaged.xml");
        // All the cases share one path, so what the previous one wrote has to go first.
        file.deleteFile();
        if (c.text)
            folders.writeFile (file, *c.text);

        // Settings with a redo step that an undo step would throw away.
        processor.setCurrentPresetName ("Before");
        processor.setValues (otherValues);
        // Push, change and undo leave one redo step. Setting the values directly afterwards keeps
        // it, so the processor holds changedValues and can still redo when the import starts.
        processor.pushUndoState();
        processor.setValues (changedValues);
        processor.undo();
        processor.setValues (changedValues);
        ASSERT_TRUE (processor.canRedo());
        // Drops the notice from the previous case, so the count of one below belongs to this
        // import.
        events.notices.clear();

        editor.importPreset (file.getFullPathName());
        EXPECT_EQ (processor.values(), changedValues) << c.name;
        EXPECT_EQ (processor.getCurrentPresetName(), "Before") << c.name;
        EXPECT_EQ (processor.canRedo(), c.keepsHistory) << c.name;
        // Each failure must be reported exactly once, and the assertion also protects the two
        // calls of front() that follow.
        ASSERT_EQ (events.notices.size(), 1u) << c.name;
        EXPECT_EQ (events.notices.front().getTitle(), "Presets") << c.name;
        EXPECT_TRUE (events.notices.front().getMessage().contains ("nothing was changed")) << c.name;

        if (! c.keepsHistory)
        {
            processor.undo();
            EXPECT_EQ (processor.values(), changedValues) << c.name << ": the stray step restores the same settings";
        }
        // Uses up the remaining undo steps so that they do not pile up from case to case.
        while (processor.canUndo())
            processor.undo();
    }
}

//==============================================================================
TEST_F (PresetMenuTest, CopyInOneEditorPastesInAnotherWithAnUndoStep)
{
    processor.setValues (otherValues);
    processor.setCurrentPresetName ("Shared one");
    // Copies through the same entry point as a click on the menu row. The text ends up in the
    // editor's clipboard member, where the test can read it.
    editor.presetMenuItemSelected (ProcessorUI::copyPresetItemId);

    // If nothing was copied, this gives an empty text and the checks below fail with a message,
    // where reading the empty optional would be undefined.
    const auto text = editor.clipboard.value_or ("");
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // The name travels inside the text, since a pasted preset has no file name to take it from.
    EXPECT_TRUE (text.contains ("preset-name=\"Shared one\"")) << text;

    // A second processor and editor, so the clipboard text is what carries the settings across.
    PresetProcessor target;
    EditorEvents targetEvents;
    PresetEditor targetEditor (target, targetEvents);
    target.setValues (changedValues);
    targetEditor.clipboard = text;

    targetEditor.presetMenuItemSelected (ProcessorUI::pastePresetItemId);
    EXPECT_EQ (target.values(), otherValues);
    EXPECT_EQ (target.getCurrentPresetName(), "Shared one");

    target.undo();
    EXPECT_EQ (target.values(), changedValues) << "the pasted-over settings come back";
    // The name is part of the undo step, so it goes back together with the values.
    EXPECT_EQ (target.getCurrentPresetName(), "Reset");
}

TEST_F (PresetMenuTest, FoundPresetLoadsWithItsFileNameAndAnUndoStep)
{
    writeFactoryAndUserPresets();
    // Loading a found preset does not need the menu, so the processor scans the folders directly
    // here.
    processor.buildPresetTree();
    processor.setValues (otherValues);

    // The entry's shown name differs from the file name on purpose: the check for "Mine" proves
    // that the file name is the one used.
    editor.loadFoundPreset ({ "Shown name", folders.userFolder.getChildFile ("Mine.xml").getFullPathName() });
    EXPECT_EQ (processor.values(), changedValues);
    EXPECT_EQ (processor.getCurrentPresetName(), "Mine");
    EXPECT_EQ (processor.getCurrentPresetIndex(), 0) << "a search result leaves the program index";

    processor.undo();
    EXPECT_EQ (processor.values(), otherValues);
}

// The Preferences page needs the same editor over a processor with a settings manager.
using PreferencesPageTest = PresetMenuTest;

TEST_F (PreferencesPageTest, ApplyingThePageTakesEffectInTheEditor)
{
    // The language is kept in the global properties, which outlive this test, so the current one
    // is remembered and put back at the end.
    const auto savedLanguage = localization::getCurrentLanguage();
    // Starting from English makes German a real change, whatever language the machine runs with.
    getGlobalProperties().setProperty (uiLanguagePropertyId, Variant (localization::English), false);

    // Tooltips start switched on, so that choosing "No" later is a change and there is a window to
    // remove.
    editor.setProperty (ProcessorUI::enableTooltipsId, true, true);
    editor.showPreferences();
    auto* page = editor.getPreferencesPage();
    ASSERT_NE (page, nullptr);

    // Finds the control that edits a property. The result is null when the page has no such row or
    // the row is not edited by a combo box, so callers check it before use.
    const auto comboBoxFor = [page] (int propertyId) -> juce::ComboBox*
    {
        for (const auto& element : page->getElements())
            if (element->getPropertyId() == propertyId)
                return dynamic_cast<juce::ComboBox*> (element->getEditorComponent());
        return nullptr;
    };
    const auto tooltipWindows = [this]
    {
        // Looks at the editor's direct children, where the tooltip window sits while tooltips are
        // on.
        int count = 0;
        for (auto* child : editor.getChildren())
            count += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
        return count;
    };

    auto* tooltips = comboBoxFor (ProcessorUI::enableTooltipsId);
    auto* language = comboBoxFor (ProcessorUI::uiLanguageId);
    ASSERT_NE (tooltips, nullptr);
    ASSERT_NE (language, nullptr);
    ASSERT_EQ (tooltipWindows(), 1);

    // The synchronous notification tells the row about its new text before setText() returns. An
    // asynchronous one would still be waiting when applyChanges() runs.
    tooltips->setText ("No", juce::sendNotificationSync);
    // The choice is matched by its displayed text, so the name comes from the same function the
    // languages are named by, and is decoded as UTF-8 explicitly.
    language->setText (juce::String (juce::CharPointer_UTF8 (localization::getLanguageName (localization::German).c_str())), juce::sendNotificationSync);
    page->applyChanges();
    EXPECT_EQ (tooltipWindows(), 0) << "tooltips off at once";
    EXPECT_EQ (events.notices.size(), 1u) << "the language notice";

    // Nothing differs from the applied state any more, so the notice must not appear a second
    // time.
    page->applyChanges();
    EXPECT_EQ (events.notices.size(), 1u) << "applying again without a change says nothing";

    getGlobalProperties().setProperty (uiLanguagePropertyId, Variant (savedLanguage), false);
}

//==============================================================================
/** A processor whose manager adds one setting of its own to the Preferences page. */
struct ProcessorWithSetting : PresetProcessor
{
    static constexpr int ditherId = 8200;

    // Stored in the processor from the start, so the editor has a value to read when the page
    // opens.
    ProcessorWithSetting() { setProperty (ditherId, true, false); }

    void getPreferencesProperties (std::list<std::shared_ptr<BasePropertyRepresentation>>& rows) override
    {
        // Adds a row with two choices that edits ditherId. The list already belongs to the caller,
        // so the row is appended to it.
        rows.push_back (std::make_shared<MultipleChoiceRepresentation<bool>> (
            ditherId, "Dither", MultipleChoiceRepresentation<bool>::Choices { { "No", false }, { "Yes", true } }));
    }

    void getSettingsKeys (std::list<SettingsKey>& keys) override
    {
        // Names the properties that the editor reads from the processor. The second key has no
        // value in this processor, which lets a test check that such a key is skipped.
        keys.push_back ({ "Dither", ditherId });
        keys.push_back ({ "NotHeld", 8201 });
    }
};

TEST_F (PreferencesPageTest, PreferencesPageIsOneEmbeddedPageBelowTheHeader)
{
    editor.showPreferences();
    // The second call must bring back the page from the first one. A page built again would show
    // up below as a second child or as doubled rows.
    editor.showPreferences();

    auto* page = editor.getPreferencesPage();
    ASSERT_NE (page, nullptr);
    int pages = 0;
    for (auto* child : editor.getChildren())
        pages += dynamic_cast<PropertyEditor*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (pages, 1);
    EXPECT_EQ (page->getElements().size(), 3u) << "header, UI language, tooltips; once";
    EXPECT_EQ (page->getName(), "Preferences");
    EXPECT_EQ (page->getCloseMode(), PropertyEditor::hideWhenClosed);
    EXPECT_TRUE (page->isVisible());
    // The page takes what is left under the 40-pixel header, and it follows a resize: 360 - 40 =
    // 320.
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 40, TestEditor::initialWidth, TestEditor::initialHeight - 40));

    editor.setSize (520, 360);
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 40, 520, 320));

    // Closing hides the page and keeps it, so the pointer stays valid for the checks that follow.
    page->close (0);
    EXPECT_FALSE (page->isVisible());
    // Changes a setting the page shows while it is hidden, and the same page must still be the one
    // that reappears.
    editor.setProperty (ProcessorUI::enableTooltipsId, false, false);
    editor.showPreferences();
    EXPECT_EQ (page, editor.getPreferencesPage()) << "kept, shown again";
    EXPECT_TRUE (page->isVisible());
}

TEST_F (PreferencesPageTest, PreferencesPageShowsTheProcessorsCurrentSettings)
{
    // Declared before its editor, so the processor outlives the editor that refers to it.
    ProcessorWithSetting withSetting;
    EditorEvents otherEvents;
    PresetEditor otherEditor (withSetting, otherEvents);

    otherEditor.showPreferences();
    ASSERT_NE (otherEditor.getPreferencesPage(), nullptr);
    // The editor's own three rows and the one added by the processor.
    EXPECT_EQ (otherEditor.getPreferencesPage()->getElements().size(), 4u);
    // The fallback passed in is the opposite of the expected value, here and in the checks below,
    // so a property that is missing cannot pass by accident.
    EXPECT_TRUE (otherEditor.getProperty<bool> (ProcessorWithSetting::ditherId, false));
    EXPECT_FALSE (otherEditor.hasProperty (8201)) << "a key the processor does not hold is skipped";

    // Changed in the processor alone. The editor takes up the new value when the page is opened
    // again.
    withSetting.setProperty (ProcessorWithSetting::ditherId, false, false);
    otherEditor.showPreferences();
    EXPECT_FALSE (otherEditor.getProperty<bool> (ProcessorWithSetting::ditherId, true)) << "read again at each opening";

    // The other direction: a value set in the editor this way has to arrive in the processor.
    otherEditor.setProperty (ProcessorWithSetting::ditherId, true, true); // as applying the page does
    EXPECT_TRUE (withSetting.getProperty<bool> (ProcessorWithSetting::ditherId, false));

    // This processor has no settings manager to ask for rows, so the page must make do with the
    // editor's own three.
    NineParameterProcessor withoutManager;
    TestEditor plainEditor (withoutManager, otherEvents);
    plainEditor.showPreferences();
    ASSERT_NE (plainEditor.getPreferencesPage(), nullptr) << "the editor's own rows need no settings manager";
    EXPECT_EQ (plainEditor.getPreferencesPage()->getElements().size(), 3u);
}
} // namespace
} // namespace vexo::test
