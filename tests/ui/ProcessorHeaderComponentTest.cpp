/*
 * Checks a plug-in editor's header strip: its geometry, the settings menu, undo and redo, A/B
 * slots, preset stepping and search, the help lookup and the painted result. The fixture writes
 * two presets into temporary folders, builds a processor that reads them and an editor that shows
 * it, and redirects the header's desktop requests into a record. Tests press buttons by calling
 * the header's click handler, then compare processor values, header state and that record. The
 * processor must be built after the presets are written and must outlive its editor. Work that the
 * header or its text field posts to the message queue shows only after the queue has run.
 */
#include "tests/support/DisplayTestSupport.h"
#include "tests/ui/HeaderTestEditor.h"
#include "tests/support/SnapshotFile.h"

#include "engine/core/GlobalProperties.h"
#include "engine/core/HeaderRepresentation.h"
#include "engine/settings/Localization.h"
#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"
#include "ui/properties/PropertyEditor.h"
#include "ui/widgets/RescaleComponent.h"

#include <VexoIdentity.h>

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <vector>

namespace vexo::test
{
namespace
{
// Gives posted work, such as text change notices and deferred deletions, 30 ms of the message loop
// to run in. Without it a test would still see the state from before the callback.
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

/** What the header asked the desktop to do, instead of doing it. */
struct DesktopRecord
{
    // Pages are noted even when the launch is made to fail, so an entry here means "asked for",
    // not "opened".
    juce::Array<juce::File> openedPages;
    juce::StringArray openedAddresses;
    std::vector<juce::MessageBoxOptions> notices;
    // The answer given to the header when it asks for a page to be opened; false plays the part of
    // a launch that fails.
    bool pageOpens = true;

    // The three callbacks hold a pointer to this record, so it must stay at its address and
    // outlive the header that gets them. Assigning a fresh record to it is fine: the contents are
    // cleared and the pointer still holds.
    ProcessorHeaderComponent::DesktopActions actions()
    {
        return { [this] (const juce::File& page) { openedPages.add (page); return pageOpens; },
                 [this] (const juce::URL& address) { openedAddresses.add (address.toString (false)); return true; },
                 [this] (const juce::MessageBoxOptions& options) { notices.push_back (options); } };
    }
};

// The language is fixed to English, so the theme does not depend on the UI language that some
// tests change.
std::unique_ptr<BaseTheme> makeTheme (bool modern)
{
    if (modern)
        return std::make_unique<ModernTheme> (localization::English);
    return std::make_unique<DarkTheme> (localization::English);
}

// Keeps the order of the menu ids that reach a listener. About requests are counted apart, because
// they arrive through a callback of their own that can claim the request.
struct RecordingHeaderListener : ProcessorHeaderComponent::Listener
{
    void settingsMenuItemSelected (int itemId) override { selected.push_back (itemId); }
    void aboutRequested (bool& handled) override
    {
        ++aboutRequests;
        // With true the listener claims the request, so the header opens no window of its own.
        handled = takeOverAbout;
    }
    std::vector<int> selected;
    int aboutRequests = 0;
    bool takeOverAbout = true;
};

/** Scale and language are process-wide: each test puts them back. */
class ProcessorHeaderTest : public ::testing::Test
{
protected:
    ProcessorHeaderTest()
    {
        // Written before the processor exists, since its preset list is made while it is built.
        // The two thresholds differ from each other and from the start-up value of 0, so a single
        // parameter tells which preset was loaded.
        data.writePreset ("Alpha Lead", -3.0f);
        data.writePreset ("Beta", -6.0f);
        makeEditor();
    }

    ~ProcessorHeaderTest() override
    {
        // The editor refers to the processor and has to go first. Messages are delivered after
        // both are gone, while the temporary folders and the desktop record, destroyed only after
        // this body, still exist.
        editor.reset();
        processor.reset();
        deliverMessages();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        // Leaves the preset folder before the temporary folders are destroyed, as the members go
        // after this body has run.
        workingDirectory.setAsCurrentWorkingDirectory();
        getGlobalProperties().setProperty (uiLanguagePropertyId, Variant (savedLanguage), false);
    }

    void makeEditor()
    {
        // The old editor must be gone before the assignment below destroys the processor it refers
        // to. Both are rebuilt, so undo history, A/B slots and the preset list start afresh.
        editor.reset();
        processor = std::make_unique<PresetProcessor>();
        editor = std::make_unique<HeaderTestEditor> (*processor);
        header().setDesktopActions (desktop.actions());
    }

    ProcessorHeaderComponent& header() { return editor->header; }
    // Parameter 1 is the value the two presets set: -3 for Alpha Lead, -6 for Beta and 0 after a
    // reset.
    float threshold() { return processor->getParameterValue (1); }
    // Runs the handler at once, without mouse events or the message loop. The button does not
    // toggle itself this way, so any toggle state a test sees was set by the header.
    void click (juce::Button& button) { header().buttonClicked (&button); }

    // This and the working directory are read by their initialisers, before the constructor body
    // writes presets or builds a processor, so they hold the state to go back to.
    localization::Language savedLanguage = localization::getCurrentLanguage();
    // Loading presets moves the working directory; the program's own path is resolved against it.
    juce::File workingDirectory = juce::File::getCurrentWorkingDirectory();
    TemporaryDataFolders data;
    DesktopRecord desktop;
    std::unique_ptr<PresetProcessor> processor;
    std::unique_ptr<HeaderTestEditor> editor;
};

//==============================================================================
TEST (HeaderLayoutTest, NumbersAtSeveralWidths)
{
    struct Case
    {
        int width, margin, titleWidth;
        int previousX, currentX, currentWidth, searchX, nextX, undoX, redoX, aX, copyX, bX, menuX;
    };
    // First row traced: start = max (100 + 96, 140) = 196, so the previous button is at 8 + 196 =
    // 204 and the name at 228. From the right, the menu is at 800 - 8 - 24 = 768 and the search
    // button 204 before it, at 564. The name fills what is left: 564 - 228 = 336.
    const Case cases[] = {
        // start = max (title + 96, (width - 520) / 2)
        { 800, 8, 100, 204, 228, 336, 564, 588, 624, 648, 684, 708, 732, 768 },
        { 1600, 8, 100, 548, 572, 792, 1364, 1388, 1424, 1448, 1484, 1508, 1532, 1568 },
        { 800, 8, 48, 152, 176, 388, 564, 588, 624, 648, 684, 708, 732, 768 }, // no theme: (800-520)/2 = 140 < 144
        { 1000, 10, 300, 406, 430, 332, 762, 786, 822, 846, 882, 906, 930, 966 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " wide, margin " + juce::String (c.margin) + ", title " + juce::String (c.titleWidth));
        const auto layout = HeaderLayout::compute (c.width, c.margin, c.titleWidth);
        EXPECT_EQ (layout.logo, juce::Rectangle<int> (c.margin, c.margin - 4, 32, 32));
        const std::pair<juce::Rectangle<int>, int> buttons[] = {
            { layout.previousPreset, c.previousX }, { layout.searchPreset, c.searchX }, { layout.nextPreset, c.nextX },
            { layout.undo, c.undoX }, { layout.redo, c.redoX }, { layout.aSettings, c.aX },
            { layout.copy, c.copyX }, { layout.bSettings, c.bX }, { layout.menu, c.menuX }
        };
        for (const auto& [bounds, x] : buttons)
            EXPECT_EQ (bounds, juce::Rectangle<int> (x, c.margin, 24, 24));
        EXPECT_EQ (layout.currentPreset, juce::Rectangle<int> (c.currentX, c.margin, c.currentWidth, 24));
        // The list hangs directly below the preset name, with the same left edge and width.
        EXPECT_EQ (layout.searchResults, juce::Rectangle<int> (c.currentX, c.margin + 24, c.currentWidth, 240));
    }
}

TEST (HeaderLayoutTest, NarrowHeaderSqueezesTheRowWithoutNegativeSizes)
{
    // These widths are too small for the fixed buttons and the title block together. The right
    // limit is the margin taken off the width, but not less than the left margin: 492 for a width
    // of 500, and 8 for a width of 10, where the whole row collapses onto x = 8.
    for (const int width : { 0, 10, 150, 300, 500 })
    {
        const auto layout = HeaderLayout::compute (width, 8, 48);
        for (const auto& bounds : { layout.previousPreset, layout.currentPreset, layout.searchPreset, layout.nextPreset,
                                    layout.undo, layout.redo, layout.aSettings, layout.copy, layout.bSettings, layout.menu })
        {
            EXPECT_GE (bounds.getWidth(), 0) << width;
            EXPECT_LE (bounds.getRight(), std::max (8, width - 8)) << width;
        }
    }
}

TEST_F (ProcessorHeaderTest, ComponentsFollowTheLayoutWithAndWithoutATheme)
{
    const auto& h = header();
    EXPECT_EQ (editor->header.getPreviousPresetButton().getX(), 152) << "no theme: margin 8, title block 48";
    // 768 is 800 - 8 - 24, the menu's place in an 800 pixel wide editor without a theme.
    EXPECT_EQ (editor->header.getMenuButton().getBounds(), juce::Rectangle<int> (768, 8, 24, 24));

    for (const bool modern : { false, true })
    {
        const auto theme = makeTheme (modern);
        // Property 8 is the second text of the title block, so it has to be in place before the
        // layout is computed from the title's width.
        processor->setProperty (8, std::string ("Vocals"), false);
        editor->setLookAndFeel (theme.get());
        // On the second pass the editor is already 1600 wide, so the size does not change and the
        // new layout has to come from the change of theme.
        editor->setSize (1600, 300);
        const auto expected = HeaderLayout::compute (1600, theme->getHeaderMargin(),
                                                     static_cast<int> (theme->getHeaderTitleWidth ("Zentil", "Vocals")));
        EXPECT_EQ (h.getLayout().previousPreset, expected.previousPreset);
        EXPECT_EQ (editor->header.getCurrentPresetButton().getBounds(), expected.currentPreset);
        EXPECT_EQ (editor->header.getLogoButton().getBounds(), expected.logo);
        // The theme dies at the end of this pass, and a component must not keep a look-and-feel
        // that has been deleted.
        editor->setLookAndFeel (nullptr);
    }
}

//==============================================================================
TEST_F (ProcessorHeaderTest, SettingsMenuItemsAndIds)
{
    // Drops the rows the test editor offers, so that a case can have none, or only the
    // processor's.
    struct EditorWithoutPreferences : HeaderTestEditor
    {
        using HeaderTestEditor::HeaderTestEditor;
        void getPreferencesProperties (std::list<std::shared_ptr<BasePropertyRepresentation>>&) override {}
    };
    struct ProcessorWithPreferences : PresetProcessor
    {
        void getPreferencesProperties (std::list<std::shared_ptr<BasePropertyRepresentation>>& rows) override
        {
            rows.push_back (std::make_shared<HeaderRepresentation> ("Processing"));
        }
    };

    struct Item
    {
        int id;
        juce::String text;
        bool header, separator, custom;
    };
    // Copies the menu into plain values that can be compared, and on the way checks what holds for
    // each entry: enabled, not ticked, no submenu, and a custom component only for the scaling
    // control.
    const auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            EXPECT_TRUE (item.isEnabled);
            EXPECT_FALSE (item.isTicked);
            EXPECT_EQ (item.subMenu, nullptr);
            if (item.customComponent != nullptr)
            {
                EXPECT_NE (dynamic_cast<RescaleComponent*> (item.customComponent.get()), nullptr);
            }
            items.push_back ({ item.itemID, item.text, item.isSectionHeader, item.isSeparator, item.customComponent != nullptr });
        }
        return items;
    };

    struct Case
    {
        const char* what;
        bool editorRows, processorRows, expectPreferences;
    };
    // Rows from either source are enough to bring in the preferences entry; without rows it is
    // left out.
    for (const auto& c : { Case { "the editor's rows", true, false, true }, Case { "no rows", false, false, false },
                           Case { "the processor's rows", false, true, true } })
    {
        SCOPED_TRACE (c.what);
        // Declared before the editor, so it is destroyed after the editor that refers to it.
        std::unique_ptr<PresetProcessor> owner = c.processorRows ? std::make_unique<ProcessorWithPreferences>()
                                                                 : std::make_unique<PresetProcessor>();
        std::unique_ptr<HeaderTestEditor> content = c.editorRows ? std::make_unique<HeaderTestEditor> (*owner)
                                                                 : std::make_unique<EditorWithoutPreferences> (*owner);
        content->header.buildSettingsMenu();
        const auto items = itemsOf (content->header.getSettingsMenu());

        std::vector<std::pair<int, juce::String>> idsAndTexts;
        // Folds the kind of entry into its text, with brackets for a section header and a dash for
        // a separator, so one comparison covers ids, kinds, texts and order.
        for (const auto& item : items)
            idsAndTexts.emplace_back (item.id, item.header ? "[" + item.text + "]" : item.separator ? "-" : item.text);

        // Headers and separators carry id 0, the value a dismissed menu also returns, so they
        // can't be mistaken for a choice.
        std::vector<std::pair<int, juce::String>> expected { { 0, "[UI Scaling]" }, { 100, "UI Scaling" }, { 0, "-" },
                                                             { 8194, "Help..." } };
        if (c.expectPreferences)
            expected.emplace_back (8196, "Show Preferences...");
        expected.emplace_back (0, "-");
        expected.emplace_back (8193, "About Zentil...");
        EXPECT_EQ (idsAndTexts, expected);
        EXPECT_TRUE (items[1].custom);
    }
}

TEST_F (ProcessorHeaderTest, SettingsMenuResultsAndTheScaleAppliedWhateverTheResult)
{
    RecordingHeaderListener listener;
    header().addListener (&listener);
    // Set on the desktop directly, not through the menu. The stored property can therefore read
    // 125 below only if the header wrote it.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.25f);

    // Dismissed: the scale stays, but is written as the UI setting.
    header().buildSettingsMenu();
    header().handleSettingsMenuResult (0);
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.25f);
    EXPECT_EQ (editor->getProperty<int> (audio::ProcessorUI::uiScalingId), 125);
    // A dismissed menu is passed on to the listeners too, as id 0.
    EXPECT_EQ (listener.selected, std::vector<int> { 0 });

    // The scaling item's Apply writes the menu's scale; the result 100 goes to the listeners.
    header().buildSettingsMenu();
    // The scaling control lives inside the menu as a custom component, so it has to be found by
    // its type. One step up and then Apply changes the header's scale, which is read back below
    // instead of assuming the size of a step.
    for (juce::PopupMenu::MenuItemIterator it (header().getSettingsMenu()); it.next();)
        if (auto* rescale = dynamic_cast<RescaleComponent*> (it.getItem().customComponent.get()))
        {
            rescale->buttonClicked (&rescale->getIncreaseButton());
            rescale->buttonClicked (&rescale->getApplyButton());
        }
    const auto chosen = header().getUiScale();
    EXPECT_GT (chosen, 1.25f);
    header().handleSettingsMenuResult (100);
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), chosen);
    // The property holds whole percent, the desktop a factor: 1.25 is stored as 125.
    EXPECT_EQ (editor->getProperty<int> (audio::ProcessorUI::uiScalingId), juce::roundToInt (chosen * 100.0f));
    EXPECT_EQ (listener.selected, (std::vector<int> { 0, 100 }));
    EXPECT_EQ (editor->getWidth(), HeaderTestEditor::initialWidth) << "the width comes back after the relayout";

    // About goes to the listeners first; one that takes it over leaves no window (none exists headless).
    header().handleSettingsMenuResult (ProcessorHeaderComponent::aboutItemId);
    EXPECT_EQ (listener.aboutRequests, 1);

    header().handleSettingsMenuResult (ProcessorHeaderComponent::preferencesItemId);
    ASSERT_NE (editor->getPreferencesPage(), nullptr);
    EXPECT_TRUE (editor->getPreferencesPage()->isVisible());

    // Help with nothing installed says so.
    header().handleSettingsMenuResult (ProcessorHeaderComponent::helpItemId);
    EXPECT_EQ (desktop.notices.size(), 1u);
    EXPECT_EQ (listener.selected.size(), 2u) << "handled ids do not reach the listeners";
    // The listener is a local object while the header lives until the fixture is torn down, so it
    // must be taken off before it goes out of scope.
    header().removeListener (&listener);
}

//==============================================================================
TEST_F (ProcessorHeaderTest, UndoAndRedoWithEmptyHistoriesChangeNothing)
{
    // All parameters are compared, not just the threshold, so a change to any of them by an undo
    // or redo with nothing to do would show.
    const auto before = processor->values();
    click (header().getUndoButton());
    click (header().getRedoButton());
    EXPECT_EQ (processor->values(), before);

    // Next goes from the reset entry to Alpha Lead, hence the -3. Undo must then bring back the
    // whole earlier state, and redo the preset.
    click (header().getNextPresetButton()); // a load records an undo step
    EXPECT_FLOAT_EQ (threshold(), -3.0f);
    click (header().getUndoButton());
    EXPECT_EQ (processor->values(), before);
    click (header().getRedoButton());
    EXPECT_FLOAT_EQ (threshold(), -3.0f);
}

TEST_F (ProcessorHeaderTest, ABSwitchesOnlyFromTheOtherSlotAndTheCopyArrowShowsTheDirection)
{
    auto& a = header().getASettingsButton();
    auto& b = header().getBSettingsButton();
    EXPECT_TRUE (a.getToggleState());
    EXPECT_FALSE (b.getToggleState());
    EXPECT_TRUE (header().copyArrowPointsRight());

    processor->setParameterValue (1, -9.0f, nullptr, false); // A holds -9, B the start-up state
    click (a);
    EXPECT_FLOAT_EQ (threshold(), -9.0f) << "A while A is on does nothing";
    EXPECT_TRUE (a.getToggleState());

    // B has not been touched yet, so its threshold is still 0, while A keeps the -9.
    click (b);
    EXPECT_FLOAT_EQ (threshold(), 0.0f);
    EXPECT_FALSE (a.getToggleState());
    EXPECT_TRUE (b.getToggleState());
    EXPECT_FALSE (header().copyArrowPointsRight());
    click (b);
    EXPECT_FLOAT_EQ (threshold(), 0.0f) << "B while B is on does nothing";
    EXPECT_TRUE (b.getToggleState());

    // Set while B is on, so A still holds -9. After the copy A must read -12; if the copy went the
    // wrong way, or did nothing, that -12 would not be found in A.
    processor->setParameterValue (1, -12.0f, nullptr, false);
    click (header().getCopyButton()); // B's -12 replaces A
    click (a);
    EXPECT_FLOAT_EQ (threshold(), -12.0f);
    EXPECT_TRUE (header().copyArrowPointsRight());
    EXPECT_TRUE (a.getToggleState());
    EXPECT_FALSE (b.getToggleState());
}

TEST_F (ProcessorHeaderTest, AHeaderOpenedAgainShowsTheSlotTheManagerIsOn)
{
    click (header().getBSettingsButton());
    // Only the editor is replaced. The fixture's own rebuild would make a new processor as well
    // and lose the slot, which belongs to the processor's settings manager.
    editor = std::make_unique<HeaderTestEditor> (*processor); // the editor closed and opened again
    EXPECT_FALSE (header().getASettingsButton().getToggleState());
    EXPECT_TRUE (header().getBSettingsButton().getToggleState());
    EXPECT_FALSE (header().copyArrowPointsRight());

    // Changes B. Pressing B again must leave the -9 alone, and pressing A must bring back A's
    // untouched 0.
    processor->setParameterValue (1, -9.0f, nullptr, false);
    click (header().getBSettingsButton());
    EXPECT_FLOAT_EQ (threshold(), -9.0f) << "B is on already";
    click (header().getASettingsButton());
    EXPECT_FLOAT_EQ (threshold(), 0.0f);
    EXPECT_TRUE (header().copyArrowPointsRight());
}

TEST_F (ProcessorHeaderTest, NextAndPreviousWrapAround)
{
    // Reset (0), Alpha Lead (1), Beta (2)
    ASSERT_EQ (processor->getNumPresets(), 3);
    struct Step
    {
        bool next;
        int index;
        const char* name;
    };
    // Starts at index 0: back wraps to 2, then forward gives 0, 1, 2 and wraps to 0 again, so both
    // ends of the list are crossed.
    for (const auto& step : { Step { false, 2, "Beta" }, Step { true, 0, "Reset" }, Step { true, 1, "Alpha Lead" },
                              Step { true, 2, "Beta" }, Step { true, 0, "Reset" } })
    {
        click (step.next ? header().getNextPresetButton() : header().getPreviousPresetButton());
        EXPECT_EQ (processor->getCurrentPresetIndex(), step.index);
        EXPECT_EQ (header().getCurrentPresetButton().getButtonText(), juce::String (step.name));
    }
}

TEST_F (ProcessorHeaderTest, WithOnlyTheResetEntryNextAndPreviousStayOnIt)
{
    // The program list is never empty: the reset entry is always there.
    data.factoryFolder.deleteRecursively();
    // The list was filled when the first processor was built, so deleting the folder counts only
    // for a new one.
    makeEditor();
    ASSERT_EQ (processor->getNumPresets(), 1);
    // A value other than 0 makes the load visible: next stays at index 0 but still loads the reset
    // entry, which puts the threshold back to 0.
    processor->setParameterValue (1, -9.0f, nullptr, false);
    for (auto* button : { &header().getNextPresetButton(), &header().getPreviousPresetButton() })
    {
        click (*button);
        EXPECT_EQ (processor->getCurrentPresetIndex(), 0);
        EXPECT_FLOAT_EQ (threshold(), 0.0f);
    }
}

TEST_F (ProcessorHeaderTest, SearchIgnoresCaseAndAResultLoadsItsPresetWithAnUndoStep)
{
    click (header().getSearchPresetButton());
    ASSERT_TRUE (header().isSearchOpen());
    auto* list = header().getSearchResultsList();
    EXPECT_EQ (list->getParentComponent(), editor.get()) << "the list may reach below the header";
    EXPECT_EQ (list->getBounds(), header().getLayout().searchResults);
    EXPECT_TRUE (header().getSearchPresetButton().getToggleState());
    EXPECT_TRUE (header().getPresetSearchField().isVisible());
    EXPECT_FALSE (header().getCurrentPresetButton().isVisible());
    EXPECT_EQ (header().getNumRows(), 3) << "an empty text lists every preset";

    struct Case
    {
        const char* text;
        std::vector<juce::String> names;
    };
    // Matches are found anywhere in the name and keep the order of the preset list: "e" is in all
    // three names. The last case checks that emptying the text brings back the full list after a
    // search without matches.
    for (const auto& c : { Case { "ALPHA", { "Alpha Lead" } }, Case { "e", { "Reset", "Alpha Lead", "Beta" } },
                           Case { "zz", {} }, Case { "", { "Reset", "Alpha Lead", "Beta" } } })
    {
        // The text field posts its change notice instead of calling back at once, so the results
        // are filtered only when messages are delivered.
        header().getPresetSearchField().setText (c.text, true);
        deliverMessages();
        std::vector<juce::String> names;
        for (const auto& entry : header().getSearchResults())
            names.push_back (entry.name);
        EXPECT_EQ (names, c.names) << c.text;
        EXPECT_EQ (list->getModel()->getNumRows(), static_cast<int> (c.names.size()));
    }

    header().getPresetSearchField().setText ("beta", true);
    deliverMessages();
    // Gives the undo below something to find: -9 belongs to neither the start-up state nor a
    // preset.
    processor->setParameterValue (1, -9.0f, nullptr, false);
    // Row 0 counts within the filtered results, where Beta is the only entry; in the full list it
    // would be the reset entry. The threshold of -6 shows that the filtered row was used.
    header().listBoxItemClicked (0, mouseEventOn (*list, { 5, 5 }));
    EXPECT_FLOAT_EQ (threshold(), -6.0f);
    EXPECT_EQ (processor->getCurrentPresetName(), "Beta");
    EXPECT_EQ (processor->getCurrentPresetIndex(), 0) << "the index stays";
    EXPECT_FALSE (header().isSearchOpen());
    EXPECT_TRUE (header().getCurrentPresetButton().isVisible());
    EXPECT_FALSE (header().getPresetSearchField().isVisible());
    deliverMessages(); // the old list is deleted after its callback

    click (header().getUndoButton());
    EXPECT_FLOAT_EQ (threshold(), -9.0f) << "the settings the result replaced come back";

    // The reset entry has no file: it resets, with an undo step as well.
    click (header().getSearchPresetButton());
    header().getPresetSearchField().setText ("reset", true);
    deliverMessages();
    // The list is fetched again because each search has its own, and the one held in the local
    // pointer was deleted when the first search closed.
    header().listBoxItemClicked (0, mouseEventOn (*header().getSearchResultsList(), { 5, 5 }));
    deliverMessages();
    EXPECT_FLOAT_EQ (threshold(), 0.0f);
    EXPECT_EQ (processor->getCurrentPresetName(), "Reset");
    click (header().getUndoButton());
    EXPECT_FLOAT_EQ (threshold(), -9.0f);
}

TEST_F (ProcessorHeaderTest, SearchButtonClosesAnOpenSearch)
{
    // The result list is a child of the editor, not of the header, so the editor's child count
    // shows whether it was added and removed.
    const auto children = editor->getNumChildComponents();
    click (header().getSearchPresetButton());
    EXPECT_EQ (editor->getNumChildComponents(), children + 1);
    click (header().getSearchPresetButton());
    EXPECT_FALSE (header().isSearchOpen());
    EXPECT_FALSE (header().getSearchPresetButton().getToggleState());
    EXPECT_EQ (editor->getNumChildComponents(), children) << "no list left behind";
}

TEST_F (ProcessorHeaderTest, LogoOpensTheMakersWebSite)
{
    click (header().getLogoButton());
    EXPECT_EQ (desktop.openedAddresses, juce::StringArray (identity::website));
    EXPECT_TRUE (header().getLogoButton().getTooltip().endsWith (identity::website));
}

//==============================================================================
TEST_F (ProcessorHeaderTest, HelpIsLookedUpByProductFamilyAndEditorInTheUiLanguageThenEnglish)
{
    // Writes a page at the path the header itself computes, after checking that the path lies in
    // the temporary common data folder.
    const auto install = [this] (const juce::String& product, const juce::String& language, const juce::String& page)
    {
        const auto file = ProcessorHeaderComponent::getHelpFilePath (product, language, page);
        EXPECT_TRUE (file.isAChildOf (data.commonData));
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithText ("<html></html>"));
        return file;
    };
    const auto help = data.commonData.getChildFile ("Vexo Digital");

    struct Case
    {
        const char* what;
        localization::Language language;
        std::vector<std::pair<const char*, const char*>> installed; // product, language
        const char* expectedProduct;
        const char* expectedLanguage;
    };
    // The pages installed differ from case to case, so each shows one preference: the UI language
    // before English, the processor's name before its family, and the maker's name when neither of
    // them has a page.
    const Case cases[] = {
        { "UI language first", localization::German, { { "Zentil", "en" }, { "Zentil", "de" } }, "Zentil", "de" },
        { "English when the UI language has none", localization::German, { { "Zentil", "en" } }, "Zentil", "en" },
        { "the product family", localization::German, { { "Orbelle Suite", "de" } }, "Orbelle Suite", "de" },
        { "the product family in English", localization::French, { { "Orbelle Suite", "en" } }, "Orbelle Suite", "en" },
        { "the processor's name before the family", localization::English,
          { { "Orbelle Suite", "en" }, { "Zentil", "en" } }, "Zentil", "en" },
        { "the maker's editor", localization::English, { { "Morvane", "en" } }, "Morvane", "en" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Pages left from the case before would be found as well and hide a wrong order.
        help.deleteRecursively();
        // Clears the record in place. The header's callbacks point to this object and go on
        // working.
        desktop = {};
        getGlobalProperties().setProperty (uiLanguagePropertyId, Variant (c.language), false);
        // Property 6 names the product family, here one that differs from the processor's own
        // name.
        processor->setProperty (6, std::string ("Orbelle Suite"), false);
        for (const auto& [product, language] : c.installed)
            install (product, language, "Zentil");

        header().showHelp();
        // One page is opened even where two are installed. The assertion must also stop the test
        // here, as the next line reads the first entry.
        ASSERT_EQ (desktop.openedPages.size(), 1);
        EXPECT_EQ (desktop.openedPages[0], ProcessorHeaderComponent::getHelpFilePath (c.expectedProduct, c.expectedLanguage, "Zentil"));
        EXPECT_TRUE (desktop.notices.empty());
    }
}

TEST_F (ProcessorHeaderTest, HelpNamesRunWordsTogetherAndFoldersTakeBlanksForColons)
{
    // The two rules differ. In the page and language folder names blanks and colons vanish, so
    // "Zentil: Pro Max" gives "ZentilProMax". In the product folder a colon becomes a blank and
    // the blank after it stays, which makes the two blanks in "Orbelle  Mix Suite".
    const auto page = ProcessorHeaderComponent::getHelpFilePath ("Orbelle: Mix Suite", "zh-hans", "Zentil: Pro Max");
    EXPECT_EQ (page.getFileName(), "ZentilProMax.html");
    EXPECT_EQ (page.getParentDirectory().getFileName(), "OrbelleMixSuite_zh-hans");
    EXPECT_EQ (page.getParentDirectory().getParentDirectory().getFileName(), "Help");
    EXPECT_EQ (page.getParentDirectory().getParentDirectory().getParentDirectory().getFileName(), "Orbelle  Mix Suite");
    EXPECT_EQ (page.getParentDirectory().getParentDirectory().getParentDirectory().getParentDirectory(),
               data.commonData.getChildFile ("Vexo Digital"));

    // A processor named with a colon finds its help under that rule.
    processor->name = "Zentil:Pro";
    const auto installed = ProcessorHeaderComponent::getHelpFilePath ("Zentil:Pro", "en", "Zentil:Pro");
    ASSERT_TRUE (installed.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (installed.replaceWithText ("<html></html>"));
    EXPECT_EQ (installed.getFullPathName(),
               data.commonData.getChildFile ("Vexo Digital/Zentil Pro/Help/ZentilPro_en/ZentilPro.html").getFullPathName());
    EXPECT_EQ (header().findHelpFile ("en"), installed);
}

TEST_F (ProcessorHeaderTest, MissingHelpOrAFailedLaunchIsReportedNotIgnored)
{
    header().showHelp();
    EXPECT_TRUE (desktop.openedPages.isEmpty()) << "nothing is launched for a page that does not exist";
    ASSERT_EQ (desktop.notices.size(), 1u);
    EXPECT_EQ (desktop.notices[0].getMessage(), "No help is installed for this plug-in.");
    // With no page installed the lookup still returns a path, that of its last candidate, so a
    // caller has to check that the file exists before opening it.
    EXPECT_EQ (header().findHelpFile ("en"), ProcessorHeaderComponent::getHelpFilePath ("Morvane", "en", "Zentil"))
        << "the last candidate, untested";

    const auto page = ProcessorHeaderComponent::getHelpFilePath ("Zentil", "en", "Zentil");
    ASSERT_TRUE (page.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (page.replaceWithText ("<html></html>"));
    // The page now exists, but opening it reports failure. The second notice must name the full
    // path, unlike the first, which had no page to name.
    desktop.pageOpens = false;
    header().showHelp();
    ASSERT_EQ (desktop.notices.size(), 2u);
    EXPECT_TRUE (desktop.notices[1].getMessage().contains (page.getFullPathName()));
}

//==============================================================================
TEST_F (ProcessorHeaderTest, WithoutAThemeTheHeaderIsAWhiteStrip)
{
    // Sized by itself, apart from the editor. The first point lies between the logo and the first
    // preset button, the second is the last pixel of the bottom right corner.
    header().setSize (800, 40);
    const auto image = snapshot (header());
    EXPECT_EQ (image.getPixelAt (100, 20), juce::Colour (juce::Colours::white));
    EXPECT_EQ (image.getPixelAt (799, 39), juce::Colour (juce::Colours::white));
}

TEST_F (ProcessorHeaderTest, PicturesInBothThemesAtTwoScales)
{
    for (const bool modern : { false, true })
    {
        const auto theme = makeTheme (modern);
        // Becomes the default before the editor is built, so the components are created under the
        // theme. The editor must be gone before this scope and the theme end, hence the reset at
        // the end of each pass.
        ScopedDefaultLookAndFeel scope (*theme);
        makeEditor();
        processor->setProperty (8, std::string ("Lead Vocals"), false);
        processor->setProperty (9, 0xff2a9d8fu, false);
        editor->setSize (900, 300);
        // Puts the header in a state with more to see: B lit, the copy arrow turned and a preset
        // loaded.
        click (header().getBSettingsButton());
        click (header().getNextPresetButton());
        for (const float scale : { 1.0f, 2.0f })
        {
            // With the editor's background: the modern theme draws the header straight onto it.
            const auto image = editor->createComponentSnapshot ({ 0, 0, 900, HeaderTestEditor::headerHeight }, true, scale);
            EXPECT_EQ (image.getWidth(), juce::roundToInt (900 * scale));
            // Gives names such as header_dark_100.png and header_modern_200.png, so the four
            // pictures do not overwrite each other.
            const auto name = juce::String ("header_") + (modern ? "modern" : "dark") + "_" + juce::String (juce::roundToInt (scale * 100)) + ".png";
            workingDirectory.setAsCurrentWorkingDirectory(); // the preset load moved it
            writeSnapshot (image, name);
            // The strip is painted everywhere: no transparent pixel in the background row below the buttons.
            EXPECT_EQ (image.getPixelAt (juce::roundToInt (450 * scale), juce::roundToInt (38 * scale)).getAlpha(), 255);
        }
        editor.reset();
    }
}

/** Runs along a column of the picture that stand out from the button's face (its first pixel) by more than a third
    of the strongest contrast found: the bars of an icon, dark or light, also a bar spread over two pixel rows. */
int countBars (const juce::Image& image, int x, int top, int bottom)
{
    // The first pixel is the reference, so the column must start on the button's face and not on a
    // bar or an outline. The range must hold at least one pixel, because the maximum taken below
    // needs an element.
    const float face = image.getPixelAt (x, top).getBrightness();
    std::vector<float> contrast;
    for (int y = top; y < bottom; ++y)
        contrast.push_back (std::abs (image.getPixelAt (x, y).getBrightness() - face));
    // Relative to the strongest contrast, so it suits both themes. With a peak of 0.9 the limit is
    // 0.3, and a bar smeared over two rows at 0.45 each still counts. In a column without contrast
    // the limit is 0 and nothing exceeds it, giving no bars.
    const float threshold = *std::max_element (contrast.begin(), contrast.end()) / 3.0f;

    int bars = 0;
    bool inBar = false;
    for (const float c : contrast)
    {
        // Counts a bar at its first pixel only: contrasts of 0, 0.9, 0.45, 0, 0.9 make two bars.
        // Bars with no face-like row between them count as one, which is how melted bars are
        // noticed.
        if (c > threshold && ! inBar)
            ++bars;
        inBar = c > threshold;
    }
    return bars;
}

// The header's buttons sit on a whole-pixel grid at every UI scale step; the menu icon's bars must not melt
// into one block when a bar is thinner than a device pixel (50 %).
TEST_F (ProcessorHeaderTest, MenuIconShowsThreeBarsAtEveryUiScale)
{
    for (const bool modern : { false, true })
    {
        const auto theme = makeTheme (modern);
        ScopedDefaultLookAndFeel scope (*theme);
        makeEditor();
        // In unscaled units; the loop below multiplies them by each scale to find the button in
        // the picture.
        const auto menu = header().getMenuButton().getBounds();

        // Takes the steps from the scaling control itself, so a step added there is covered here
        // too.
        for (const int percent : RescaleComponent::getPercentages())
        {
            const float scale = static_cast<float> (percent) / 100.0f;
            const auto image = editor->createComponentSnapshot ({ 0, 0, editor->getWidth(), HeaderTestEditor::headerHeight },
                                                                true, scale);
            const int column = juce::roundToInt ((float) menu.getCentreX() * scale);
            const int top = juce::roundToInt ((float) menu.getY() * scale);
            const int bottom = juce::roundToInt ((float) menu.getBottom() * scale);
            // Two rows are cut at each end, so the reference pixel lies inside the button and not
            // on its edge. At 50 % the 24 pixel high button has 12 rows, which leaves 8 for three
            // bars and the gaps between them.
            EXPECT_EQ (countBars (image, column, top + 2, bottom - 2), 3)
                << (modern ? "modern" : "dark") << " at " << percent << " %";
            if (percent == 50)
                writeSnapshot (image, juce::String ("header_") + (modern ? "modern" : "dark") + "_50.png");
        }
        // Removes the editor while the theme it was drawn with still exists.
        editor.reset();
    }
}
} // namespace
} // namespace vexo::test
