/*
 * Builds a row of buttons over a painted title strip and turns clicks into calls on the connected
 * editor and its settings manager. Until setProcessorUI supplies those two, only the logo and the
 * menu respond. Layout is recomputed from width, theme and title on each resized(), so whatever
 * changes one of these has to lead there. The settings menu runs asynchronously: it is built,
 * shown, and its result dispatched later, with uiScale as the value shared between the menu and
 * the header. The preset search swaps the preset button for a text field and hangs a result list
 * in the parent component.
 */
#include "ui/editor/ProcessorHeaderComponent.h"

#include "engine/audio/BaseAudioProcessor.h"
#include "engine/core/Utf8Text.h"
#include "engine/settings/ApplicationDataFolders.h"
#include "engine/settings/Localization.h"
#include "ui/BaseTheme.h"
#include "ui/Icons.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/editor/DesktopOpener.h"
#include "ui/editor/ProcessorUI.h"
#include "ui/widgets/RescaleComponent.h"

#include <VexoIdentity.h>

#include <algorithm>
#include <cmath>
#include <list>

namespace vexo
{
namespace
{
    // Keys for the processor's getProperty. They select stored values by number, so they must
    // match what the processor registers.
    constexpr int trackNamePropertyId = 8;
    constexpr int trackColourPropertyId = 9;
    constexpr int productFamilyPropertyId = 6;
    constexpr float headerButtonMargin = 1.0f / 6.0f;

    // Gives null when the look-and-feel in force is not a BaseTheme, so callers need a fallback.
    const BaseTheme* themeOf (const juce::Component& component)
    {
        return dynamic_cast<const BaseTheme*> (&component.getLookAndFeel());
    }

    /** Help file and page names run the words together. */
    juce::String withoutBlanksAndColons (const juce::String& text)
    {
        return text.removeCharacters (" :");
    }
} // namespace

// showNotice is left empty on purpose: showHelp then puts its message box into modalWindows, which
// closes it with the header.
ProcessorHeaderComponent::DesktopActions ProcessorHeaderComponent::DesktopActions::createDefault()
{
    DesktopActions actions;
    // The HTML page goes to whatever opens documents on this desktop.
    actions.openHelpPage = [] (const juce::File& page) { return DesktopOpener::open (page); };
    actions.openWebSite = [] (const juce::URL& address) { return address.launchInDefaultBrowser(); };
    return actions;
}

ProcessorHeaderComponent::ProcessorHeaderComponent()
{
    logoButton = std::make_unique<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageFitted);
    // The button keeps its own copy of the drawable, so the local one may go at the end of this
    // statement.
    if (auto logo = Icons::create (Icons::Id::logo))
        logoButton->setImages (logo.get());
    logoButton->setTooltip (juce::translate (juce::String (juce::CharPointer_UTF8 ("Visit the Vexo Digital website \xe2\x80\x93 ")))
                            + juce::String (identity::website));
    // Neither the Tab key nor a click moves the keyboard focus to the logo.
    logoButton->setWantsKeyboardFocus (false);
    logoButton->setMouseClickGrabsKeyboardFocus (false);
    logoButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton->addListener (this);
    addAndMakeVisible (*logoButton);

    using Edge = juce::Button::ConnectedEdgeFlags;
    undoButton = makeIconButton ("undoButton", juce::translate ("Undo last changes"), Edge::ConnectedOnRight);
    undoButton->setButtonText (juce::translate ("<-"));
    undoButton->setIcon (Icons::create (Icons::Id::undo));
    redoButton = makeIconButton ("redoButton", juce::translate ("Redo changes"), Edge::ConnectedOnLeft);
    redoButton->setButtonText (juce::translate ("->"));
    redoButton->setIcon (Icons::create (Icons::Id::redo));

    aSettingsButton = makeIconButton ("aSettingsButton", juce::translate ("Load A settings"), Edge::ConnectedOnRight);
    aSettingsButton->setFlags (IconButton::showTextFlag);
    aSettingsButton->setButtonText ("A");
    // A lit with the arrow to the right is the state before an editor is connected; setProcessorUI
    // replaces it with the manager's slot. No notification is sent, because a notified toggle
    // would arrive in buttonClicked like a real press.
    aSettingsButton->setToggleState (true, juce::dontSendNotification);
    bSettingsButton = makeIconButton ("bSettingsButton", juce::translate ("Load B settings"), Edge::ConnectedOnLeft);
    bSettingsButton->setFlags (IconButton::showTextFlag);
    bSettingsButton->setButtonText ("B");
    copyButton = makeIconButton ("copyButton", juce::translate ("Copy settings"),
                                 Edge::ConnectedOnLeft | Edge::ConnectedOnRight);
    setCopyArrow (true);

    menuButton = makeIconButton ("menuButton", juce::translate ("Display menu"), 0);
    menuButton->setIcon (Icons::create (Icons::Id::menu));
    nextPresetButton = makeIconButton ("nextPresetButton", juce::translate ("Load next preset"), Edge::ConnectedOnLeft);
    nextPresetButton->setIcon (Icons::create (Icons::Id::chevronRight));
    previousPresetButton = makeIconButton ("previousPresetButton", juce::translate ("Load previous preset"),
                                           Edge::ConnectedOnRight);
    previousPresetButton->setIcon (Icons::create (Icons::Id::chevronLeft));
    searchPresetButton = makeIconButton ("searchPresetButton", juce::translate ("Search for presets"),
                                         Edge::ConnectedOnLeft | Edge::ConnectedOnRight);
    searchPresetButton->setIcon (Icons::create (Icons::Id::search));

    // The first argument serves as both name and text. The text stays "Reset" until a preset name
    // arrives, while setName below gives the component a name that does not depend on the
    // language.
    currentPresetButton = std::make_unique<juce::TextButton> (juce::translate ("Reset"), juce::translate ("Show available presets"));
    currentPresetButton->setName ("currentPresetButton");
    currentPresetButton->setConnectedEdges (Edge::ConnectedOnLeft | Edge::ConnectedOnRight);
    currentPresetButton->addListener (this);
    addAndMakeVisible (*currentPresetButton);

    presetSearchField = std::make_unique<juce::TextEditor> ("presetSearchField");
    // Added hidden: it takes the same rectangle as the preset button, and openSearch and
    // closeSearch show one of the two at a time.
    addChildComponent (*presetSearchField);

    // Has to come after all the children are made, because it calls resized(), which dereferences
    // each button and the search field.
    setSize (800, 200);
    // Clicks on the bare parts of the header fall through to what lies behind it, while the child
    // buttons still get theirs.
    setInterceptsMouseClicks (false, true);
}

ProcessorHeaderComponent::~ProcessorHeaderComponent()
{
    // The open menu's scaling item writes into uiScale: close it before that goes away.
    if (settingsMenuShowing)
        juce::PopupMenu::dismissAllActiveMenus();
    // The manager is held by plain pointer, so it must still exist here. Without this step it
    // would go on calling presetChanged on a deleted header.
    detachFromManager();
    // Does nothing when the search is closed, since closeSearch has already removed the listener.
    presetSearchField->removeListener (this);
    // The list uses this header as its model, so it goes while the header is still whole. Its
    // destructor also takes it out of the parent.
    presetSearchResults.reset();
}

// Makes a visible child whose clicks arrive in buttonClicked, which tells buttons apart by
// pointer. The caller must keep the returned pointer, as adding a child does not transfer
// ownership.
std::unique_ptr<IconButton> ProcessorHeaderComponent::makeIconButton (const juce::String& name, const juce::String& tooltip,
                                                                      int connectedEdges)
{
    auto button = std::make_unique<IconButton> (name, tooltip);
    button->setMarginFactor (headerButtonMargin);
    button->setConnectedEdges (connectedEdges);
    button->addListener (this);
    addAndMakeVisible (*button);
    return button;
}

// Clearing the pointer makes a second call harmless and switches off the manager branch of
// buttonClicked. The editor and processor pointers are left as they are.
void ProcessorHeaderComponent::detachFromManager()
{
    if (settingsManager != nullptr)
        settingsManager->removeListener (this);
    settingsManager = nullptr;
}

// Detaching first means that connecting again leaves no registration with the previous manager.
// The editor, its processor and the manager are kept as plain pointers and must outlive the header
// or be replaced by another call.
void ProcessorHeaderComponent::setProcessorUI (audio::ProcessorUI& ui)
{
    detachFromManager();
    processorUI = &ui;
    processor = &ui.getProcessor();
    settingsManager = ui.getSettingsManager();
    jassert (settingsManager != nullptr); // a processor that shows the header offers presets
    // Only the displayed title is translated. The help lookup uses getProcessorName() instead,
    // because folder names on the disk do not follow the language.
    title = juce::translate (getProcessorName());

    if (settingsManager != nullptr)
    {
        currentPresetButton->setButtonText (settingsManager->getCurrentPresetName());
        settingsManager->addListener (this);
        // The slot lives in the manager: an editor opened again shows the one the user left it on.
        showComparisonSlot (settingsManager->isSettingsBShown());
    }
    // The title block's width depends on the title just set, so the row has to be laid out again
    // even though the size is unchanged.
    resized();
}

juce::String ProcessorHeaderComponent::getProcessorName() const
{
    return processor != nullptr ? Utf8Text::toJuceString (processor->getName()) : juce::String();
}

juce::String ProcessorHeaderComponent::getSubtitle() const
{
    if (processor == nullptr)
        return {};
    return Utf8Text::toJuceString (processor->getProperty<std::string> (trackNamePropertyId, std::string()));
}

// Listeners are called in the order they were added. One must not unregister from inside the call,
// because removal erases the list node the loop stands on.
void ProcessorHeaderComponent::settingsMenuItemSelected (int itemId)
{
    for (auto* listener : listeners)
        listener->settingsMenuItemSelected (itemId);
}

void ProcessorHeaderComponent::presetChanged (const juce::String& name)
{
    currentPresetButton->setButtonText (name);
}

//==============================================================================
HeaderLayout ProcessorHeaderComponent::getLayout() const
{
    // The fallbacks cover two cases: without a BaseTheme both values stay, and with a theme but no
    // processor only the title width does, as there is no title to measure yet.
    int margin = HeaderLayout::fallbackMargin;
    int titleWidth = HeaderLayout::fallbackTitleWidth;

    if (const auto* theme = themeOf (*this))
    {
        margin = theme->getHeaderMargin();
        if (processor != nullptr)
            titleWidth = static_cast<int> (theme->getHeaderTitleWidth (title, getSubtitle()));
    }
    return HeaderLayout::compute (getWidth(), margin, titleWidth);
}

void ProcessorHeaderComponent::resized()
{
    const auto layout = getLayout();
    logoButton->setBounds (layout.logo);
    previousPresetButton->setBounds (layout.previousPreset);
    currentPresetButton->setBounds (layout.currentPreset);
    // Same rectangle as the preset button, so the field appears exactly in its place during a
    // search.
    presetSearchField->setBounds (layout.currentPreset);
    searchPresetButton->setBounds (layout.searchPreset);
    nextPresetButton->setBounds (layout.nextPreset);
    undoButton->setBounds (layout.undo);
    redoButton->setBounds (layout.redo);
    aSettingsButton->setBounds (layout.aSettings);
    copyButton->setBounds (layout.copy);
    bSettingsButton->setBounds (layout.bSettings);
    menuButton->setBounds (layout.menu);

    // The result list lives in the parent, so its bounds are in the parent's space.
    if (presetSearchResults != nullptr)
        presetSearchResults->setBounds (layout.searchResults + getPosition());
}

void ProcessorHeaderComponent::paint (juce::Graphics& g)
{
    auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel());
    // Without a BaseTheme there is nothing to draw the title with, so only a plain strip is
    // filled, as high as the standard header and not as the whole component.
    if (theme == nullptr)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, getWidth(), BaseTheme::standardHeaderHeight);
        return;
    }

    // The colour is read as alpha, red, green and blue in one 32-bit number, so the default 0 is
    // fully transparent.
    const auto accent = processor != nullptr ? processor->getProperty<unsigned int> (trackColourPropertyId, 0u) : 0u;
    // The fourth argument lies 16 pixels left of the first preset button: with that button at x =
    // 300 it is 284. It relies on resized() having placed the button.
    theme->drawHeader (g, getWidth(), BaseTheme::standardHeaderHeight, previousPresetButton->getX() - 16, title,
                       getSubtitle(), juce::Colour (static_cast<juce::uint32> (accent)));
}

//==============================================================================
void ProcessorHeaderComponent::buttonClicked (juce::Button* button)
{
    if (button == logoButton.get())
    {
        // The address goes through the translations, so a language can supply its own; without an
        // entry it is used unchanged.
        desktopActions.openWebSite (juce::URL (juce::translate (identity::website)));
        return;
    }

    if (button == menuButton.get())
    {
        showSettingsMenu();
        return;
    }

    // Everything below works on the settings manager, which exists once an editor is connected.
    if (settingsManager == nullptr)
        return;

    if (button == undoButton.get())
        settingsManager->undo();
    else if (button == redoButton.get())
        settingsManager->redo();
    else if (button == aSettingsButton.get() || button == bSettingsButton.get())
    {
        // Pressing the slot that is shown changes nothing.
        const bool wantsB = button == bSettingsButton.get();
        // With A shown, pressing B gives wantsB true against false, so the slots switch; pressing
        // A gives false against false and nothing happens.
        if (settingsManager->isSettingsBShown() != wantsB)
            settingsManager->switchABSettings();
        // The slot is read back from the manager, so the lamps follow its state and not the button
        // pressed.
        showComparisonSlot (settingsManager->isSettingsBShown());
    }
    else if (button == copyButton.get())
        settingsManager->copyABSettings();
    else if (button == nextPresetButton.get())
        settingsManager->loadNextPreset();
    else if (button == previousPresetButton.get())
        settingsManager->loadPreviousPreset();
    else if (button == searchPresetButton.get())
    {
        // The button opens and closes the search in turn. The click comes from the button and not
        // from the list, so the list can be deleted at once.
        if (isSearchOpen())
            closeSearch (false);
        else
            openSearch();
    }
    else if (button == currentPresetButton.get())
        openPresetMenu();
}

// The lit button is the slot shown and the arrow points away from it: for B, A goes dark, B lights
// up and the arrow points left. Sending no notification keeps the toggles from coming back as
// clicks.
void ProcessorHeaderComponent::showComparisonSlot (bool settingsB)
{
    aSettingsButton->setToggleState (! settingsB, juce::dontSendNotification);
    bSettingsButton->setToggleState (settingsB, juce::dontSendNotification);
    setCopyArrow (! settingsB);
}

void ProcessorHeaderComponent::setCopyArrow (bool pointsRight)
{
    copyPointsRight = pointsRight;
    copyButton->setIcon (Icons::create (pointsRight ? Icons::Id::arrowRight : Icons::Id::arrowLeft));
}

void ProcessorHeaderComponent::openPresetMenu()
{
    // The width passed covers the preset button and the search button beside it: 200 and 24 pixels
    // give 224.
    if (processorUI != nullptr)
        processorUI->showPresetMenu (currentPresetButton.get(), currentPresetButton->getWidth() + searchPresetButton->getWidth());
}

void ProcessorHeaderComponent::showPreferences()
{
    if (processorUI != nullptr)
        processorUI->showPreferences();
}

//==============================================================================
void ProcessorHeaderComponent::buildSettingsMenu()
{
    // The menu is a member that is used again each time, so the old items must go first or they
    // would pile up.
    settingsMenu.clear();
    // Drawn like the header, also where the theme is not the default look-and-feel.
    settingsMenu.setLookAndFeel (&getLookAndFeel());
    // Refreshed before the scaling item is made, since that item works directly on this member
    // through its address. The member must therefore outlive the open menu.
    uiScale = processorUI != nullptr ? processorUI->getUiScale() : juce::Desktop::getInstance().getGlobalScaleFactor();

    settingsMenu.addSectionHeader (juce::translate ("UI Scaling"));
    settingsMenu.addCustomItem (uiScalingItemId, std::make_unique<RescaleComponent> (&uiScale), nullptr,
                                juce::translate ("UI Scaling"));
    settingsMenu.addSeparator();
    settingsMenu.addItem (helpItemId, juce::translate ("Help..."));
    // The item is left out when neither the editor nor the manager has a row to show.
    if (hasPreferences())
        settingsMenu.addItem (preferencesItemId, juce::translate ("Show Preferences..."));
    settingsMenu.addSeparator();
    settingsMenu.addItem (aboutItemId, juce::translate ("About") + " " + title + "...");
}

// Collects the property rows only to see whether there are any, then drops them. The manager is
// asked only when the editor adds none.
bool ProcessorHeaderComponent::hasPreferences() const
{
    std::list<std::shared_ptr<BasePropertyRepresentation>> rows;
    if (processorUI != nullptr)
        processorUI->getPreferencesProperties (rows);
    if (! rows.empty())
        return true;
    if (settingsManager != nullptr)
        settingsManager->getPreferencesProperties (rows);
    return ! rows.empty();
}

void ProcessorHeaderComponent::showSettingsMenu()
{
    buildSettingsMenu();
    // Tells the destructor that a menu of this header is open. Without the flag it would have to
    // dismiss every active menu, including those of other components.
    settingsMenuShowing = true;
    // Asynchronous: a modal loop inside a host's callback is not safe in every host. The menu, and the
    // scale its scaling item edits, stay alive in this header until the result arrives.
    settingsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (menuButton.get()),
                                [safeThis = juce::Component::SafePointer<ProcessorHeaderComponent> (this)] (int result)
                                {
                                    // The header may be deleted while the menu is open; the safe
                                    // pointer is then null and the result is dropped.
                                    if (safeThis != nullptr)
                                    {
                                        safeThis->settingsMenuShowing = false;
                                        safeThis->handleSettingsMenuResult (result);
                                    }
                                });
}

void ProcessorHeaderComponent::handleSettingsMenuResult (int result)
{
    switch (result)
    {
        case aboutItemId: showAboutDialog(); break;
        case helpItemId: showHelp(); break;
        case preferencesItemId: showPreferences(); break;
        // Takes every result without a case of its own, including 0 for a dismissed menu and
        // uiScalingItemId.
        default: settingsMenuItemSelected (result); break;
    }

    // The scale is applied whatever the result: the scaling item writes it without closing through an id.
    // The editor applies the setting (to its window when hosted, else process-wide).
    if (processorUI == nullptr)
        juce::Desktop::getInstance().setGlobalScaleFactor (uiScale);
    else
    {
        // The setting is a whole percentage: 1.25 becomes 125. Rounding keeps a product just below
        // a whole number from being cut to the next lower one.
        processorUI->setProperty (audio::ProcessorUI::uiScalingId, static_cast<int> (std::lround (uiScale * 100.0f)), true);
        // A size change makes every component lay itself out again at the new scale.
        const auto width = processorUI->getWidth();
        // Setting the size a component already has does nothing, so the width goes down by one and
        // back, for example 800, 799, 800. The editor ends at its former size.
        processorUI->setSize (width - 1, processorUI->getHeight());
        processorUI->setSize (width, processorUI->getHeight());
    }
}

//==============================================================================
juce::File ProcessorHeaderComponent::getHelpFilePath (const juce::String& productName, const juce::String& languageCode,
                                                      const juce::String& processorName)
{
    // One folder of HTML pages per product and language, e.g. "Vexo Digital/Zentil/Help/Zentil_de/Zentil.html".
    const auto folderName = withoutBlanksAndColons (productName) + "_" + languageCode;
    // The product folder and the language folder treat the name differently. For "Echo: Two" in
    // "de" the first is "Echo  Two" with two blanks, as only the colon is replaced, and the second
    // is "EchoTwo_de". The page is named after the processor, not the product.
    return ApplicationDataFolders::getCommonFolder()
        .getChildFile (identity::makerName)
        .getChildFile (productName.replaceCharacter (':', ' '))
        .getChildFile ("Help")
        .getChildFile (folderName)
        .getChildFile (withoutBlanksAndColons (processorName) + ".html");
}

juce::File ProcessorHeaderComponent::findHelpFile (const juce::String& languageCode) const
{
    const auto processorName = getProcessorName();
    // Starts as the processor's own name, so without a family property the loop below merely tests
    // the same path twice.
    auto productFamily = processorName;
    if (processor != nullptr)
        if (const auto family = processor->getProperty (productFamilyPropertyId); ! family.isEmpty())
            productFamily = Utf8Text::toJuceString (family.toString());

    // The order sets the priority: help under the processor's own name wins over that of its
    // family. The page name is the processor's in both.
    for (const auto& productName : { processorName, productFamily })
        if (const auto page = getHelpFilePath (productName, languageCode, processorName); page.existsAsFile())
            return page;

    // This path is returned untested, so the caller has to check that the file exists.
    return getHelpFilePath (editorProductName, languageCode, processorName);
}

void ProcessorHeaderComponent::showHelp()
{
    // The stored code, never a translated one: it names folders on the disk.
    const auto languageCode = Utf8Text::toJuceString (localization::getStoredLanguageCode (localization::getCurrentLanguage()));

    auto page = findHelpFile (languageCode);
    // English is tried only after all three places failed for the current language, so a page in
    // the user's language inside the editor's help wins over an English one under the processor's
    // own name.
    if (! page.existsAsFile())
        page = findHelpFile ("en");

    // Stays empty when the page was opened, which is how the code below knows that there is
    // nothing to report.
    juce::String problem;
    if (! page.existsAsFile())
        problem = juce::translate ("No help is installed for this plug-in.");
    else if (! desktopActions.openHelpPage (page))
        problem = juce::translate ("The help could not be opened:") + "\n" + page.getFullPathName();

    if (problem.isEmpty())
        return;

    const auto notice = juce::MessageBoxOptions()
                            .withIconType (juce::MessageBoxIconType::InfoIcon)
                            .withTitle (juce::translate ("Help") + " " + title)
                            .withMessage (problem)
                            .withButton (juce::translate ("OK"))
                            .withAssociatedComponent (this);
    // A replacement for showNotice takes over completely. The null callback in the other branch
    // means that the answer is not needed.
    if (desktopActions.showNotice != nullptr)
        desktopActions.showNotice (notice);
    else
        modalWindows.showMessageBox (notice, nullptr);
}

void ProcessorHeaderComponent::showAboutDialog()
{
    bool handled = false;
    // All listeners share one flag and all are asked, even after one has set it, so a later
    // listener sees and can change the earlier answer.
    for (auto* listener : listeners)
        listener->aboutRequested (handled);
    if (handled)
        return;

    auto content = std::make_unique<AboutDialog>();
    content->setTitle (title);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate ("About") + " " + title;
    options.dialogBackgroundColour = juce::Colours::white;
    // The launch options take ownership here, and the window made from them owns the content.
    options.content.setOwned (content.release());
    options.componentToCentreAround = getParentComponent();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // Modal like launchAsync's window, but deleted with the header when it is still open then.
    std::unique_ptr<juce::DialogWindow> window (options.create());
    window->setAlwaysOnTop (true);
    // showModal needs a window that is already on the desktop, which a dialog window is once
    // created. Ownership passes to modalWindows, which deletes it after closing.
    modalWindows.showModal (std::move (window), nullptr);
}

//==============================================================================
void ProcessorHeaderComponent::openSearch()
{
    // Call only while the search is closed, as buttonClicked does. Making the list is also what
    // turns isSearchOpen() true.
    presetSearchResults = std::make_unique<juce::ListBox> ("presetSearchResults", this);
    presetSearchResults->setMouseMoveSelectsRows (true);
    // The list is a sibling of the header and not a child, so it can reach below the strip without
    // being clipped.
    if (auto* parent = getParentComponent())
        parent->addAndMakeVisible (*presetSearchResults);

    searchPresetButton->setToggleState (true, juce::dontSendNotification);
    presetSearchField->clear();
    presetSearchField->setVisible (true);
    presetSearchField->addListener (this);
    currentPresetButton->setVisible (false);

    // The field starts empty, so the list starts with every preset, as an empty search text gives.
    textEditorTextChanged (*presetSearchField);
    // The new list has no bounds until this call, which places it only because presetSearchResults
    // is already set.
    resized();
    // JUCE expects a component to be on screen when it asks for the focus, which is not so while
    // the editor is hidden.
    if (presetSearchField->isShowing())
        presetSearchField->grabKeyboardFocus();
}

void ProcessorHeaderComponent::closeSearch (bool fromResultList)
{
    if (fromResultList)
    {
        // The list box is inside its own mouse callback: take it out now, delete it afterwards.
        if (auto* list = presetSearchResults.release())
        {
            // release() has already emptied the member, so isSearchOpen() is false from here on
            // and the reset below has nothing left to delete.
            list->setVisible (false);
            if (auto* parent = list->getParentComponent())
                parent->removeChildComponent (list);
            // The deletion runs later from the message queue, when the header itself may be gone.
            // Cutting the model link keeps the list from calling it, and the lambda captures only
            // the list for the same reason.
            list->setModel (nullptr);
            juce::MessageManager::callAsync ([list] { delete list; });
        }
    }
    presetSearchResults.reset();

    searchPresetButton->setToggleState (false, juce::dontSendNotification);
    presetSearchField->setVisible (false);
    // Pairs with the registration in openSearch, so that each opening starts with a single one.
    presetSearchField->removeListener (this);
    currentPresetButton->setVisible (true);
}

void ProcessorHeaderComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    // Emptied first, so without a manager the list shows no rows instead of the previous matches.
    searchResults.clear();
    if (settingsManager != nullptr)
        settingsManager->findPresets (editor.getText(), searchResults);
    // The list box keeps its own row count, so it has to be told after the results change. The
    // check allows for a call while no list exists.
    if (presetSearchResults != nullptr)
        presetSearchResults->updateContent();
}

int ProcessorHeaderComponent::getNumRows()
{
    return static_cast<int> (searchResults.size());
}

void ProcessorHeaderComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    g.fillAll (findColour (selected ? BaseTheme::accentColourId : BaseTheme::panelColourId));
    // A list box may ask for rows beyond the last entry; those get the background but no text.
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    g.setColour (selected ? juce::Colours::black : juce::Colours::white);
    // Leaves 4 pixels free on each side: a width of 200 gives 192 for the text. The lower limit of
    // 0 keeps a row narrower than 8 pixels from giving a negative width, and names that are too
    // long end in an ellipsis.
    g.drawText (searchResults[static_cast<std::size_t> (row)].name, 4, 0, std::max (0, width - 8), std::max (0, height),
                juce::Justification::centredLeft, true);
}

void ProcessorHeaderComponent::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (juce::isPositiveAndBelow (row, getNumRows()) && settingsManager != nullptr)
    {
        // A copy and not a reference, so it stays valid if loading calls back into the header and
        // the results change.
        const auto entry = searchResults[static_cast<std::size_t> (row)];
        // The reset entry is told apart by its path and not by its name, which is only the text
        // shown.
        if (entry.path == PresetEntry::resetPath)
        {
            // The reset entry has no file; like every other load, keep what it replaces on the undo history.
            settingsManager->pushUndoState();
            // Must follow the push, otherwise the undo history would record the defaults instead
            // of the settings they replace.
            settingsManager->resetToDefaults();
            settingsManager->setCurrentPresetName (entry.name);
        }
        else if (processorUI != nullptr)
        {
            // Presets with a file are loaded through the editor and not directly through the
            // manager.
            processorUI->loadFoundPreset (entry);
        }
    }
    // Runs for an invalid row as well, so any row click ends the search. The argument is true
    // because the list box is still executing its own mouse callback.
    closeSearch (true);
}
} // namespace vexo
