#pragma once

#include "engine/settings/PresetEntry.h"
#include "engine/settings/ProcessorSettingsManager.h"
#include "ui/IconButton.h"
#include "ui/editor/HeaderLayout.h"
#include "ui/editor/OwnedModalWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace vexo
{
namespace audio
{
    class BaseAudioProcessor;
    class ProcessorUI;
} // namespace audio

/**
    The strip across the top of a processor's editor: the maker's logo, the processor's name with the
    host's track name and colour, preset navigation and search, undo and redo, the A/B comparison and
    the settings menu (UI scaling, help, preferences, about).

    Every preset and state operation goes to the processor's settings manager. Message thread only.
*/
class ProcessorHeaderComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::TextEditor::Listener,
                                 public juce::ListBoxModel,
                                 public ProcessorSettingsManager::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A settings-menu result the header does not handle itself (0 when the menu was dismissed). */
        virtual void settingsMenuItemSelected (int itemId) = 0;
        /** Set handled to take over the About box. */
        virtual void aboutRequested (bool& handled) = 0;
    };

    /** Settings-menu item ids. */
    enum SettingsMenuItemId : int
    {
        uiScalingItemId = 100,
        aboutItemId = 8193,
        helpItemId = 8194,
        preferencesItemId = 8196
    };

    /** What the header hands to the desktop. Tests replace them so that nothing is launched or shown. */
    struct DesktopActions
    {
        /** Opens a help page with the desktop's handler for HTML; false when that failed. */
        std::function<bool (const juce::File&)> openHelpPage;
        /** Opens an address in the default browser. */
        std::function<bool (const juce::URL&)> openWebSite;
        /** Shows a message box (asynchronously); empty: the header shows one of its own, which closes with it. */
        std::function<void (const juce::MessageBoxOptions&)> showNotice;

        static DesktopActions createDefault();
    };

    /** The maker's editor, whose help is the last place looked. */
    static constexpr const char* editorProductName = "Morvane";

    ProcessorHeaderComponent();
    ~ProcessorHeaderComponent() override;

    /** Connects the header to an editor whose processor is a settings manager; may be called again. */
    void setProcessorUI (audio::ProcessorUI& ui);
    audio::ProcessorUI* getProcessorUI() const noexcept { return processorUI; }

    void setDesktopActions (DesktopActions actions) { desktopActions = std::move (actions); }

    /** Appends; no duplicate check. */
    void addListener (Listener* listener) { listeners.push_back (listener); }
    /** Removes every registration of listener. */
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Tells every listener about a settings-menu result the header does not handle. */
    virtual void settingsMenuItemSelected (int itemId);

    /** The layout for the current width, theme and title. */
    HeaderLayout getLayout() const;
    /** The processor's name, translated; empty before setProcessorUI. */
    const juce::String& getTitle() const noexcept { return title; }
    /** The host's track name (processor property 8); empty when absent. */
    juce::String getSubtitle() const;

    // Settings menu: built as data, shown asynchronously, and its result applied.
    void showSettingsMenu();
    /** Clears and refills the settings menu; uiScale starts as the editor's scale (the process-wide one
        without an editor). */
    void buildSettingsMenu();
    const juce::PopupMenu& getSettingsMenu() const noexcept { return settingsMenu; }
    /** Dispatches a result (0: dismissed), then applies uiScale whatever the result was. */
    void handleSettingsMenuResult (int result);
    float getUiScale() const noexcept { return uiScale; }

    // Help and about.
    void showHelp();
    /** The help page for one language: under the processor's name, its product family or the maker's
        editor, the first one installed (the editor's without a test). */
    juce::File findHelpFile (const juce::String& languageCode) const;
    /** Where the page of processorName lies in the help of productName; does not look at the disk. */
    static juce::File getHelpFilePath (const juce::String& productName, const juce::String& languageCode,
                                       const juce::String& processorName);
    void showAboutDialog();

    // Preset search.
    bool isSearchOpen() const noexcept { return presetSearchResults != nullptr; }
    juce::ListBox* getSearchResultsList() const noexcept { return presetSearchResults.get(); }
    const std::vector<PresetEntry>& getSearchResults() const noexcept { return searchResults; }

    IconButton& getUndoButton() noexcept { return *undoButton; }
    IconButton& getRedoButton() noexcept { return *redoButton; }
    IconButton& getASettingsButton() noexcept { return *aSettingsButton; }
    IconButton& getBSettingsButton() noexcept { return *bSettingsButton; }
    IconButton& getCopyButton() noexcept { return *copyButton; }
    IconButton& getMenuButton() noexcept { return *menuButton; }
    IconButton& getNextPresetButton() noexcept { return *nextPresetButton; }
    IconButton& getPreviousPresetButton() noexcept { return *previousPresetButton; }
    IconButton& getSearchPresetButton() noexcept { return *searchPresetButton; }
    juce::TextButton& getCurrentPresetButton() noexcept { return *currentPresetButton; }
    juce::TextEditor& getPresetSearchField() noexcept { return *presetSearchField; }
    juce::DrawableButton& getLogoButton() noexcept { return *logoButton; }

    /** True while the copy button's arrow points from A to B. */
    bool copyArrowPointsRight() const noexcept { return copyPointsRight; }

    // ProcessorSettingsManager::Listener
    void presetChanged (const juce::String& name) override;

    void resized() override;
    /** Margin and title block come from the theme: a new one lays the row out again. */
    void lookAndFeelChanged() override { resized(); }
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

    // TextEditor::Listener and ListBoxModel: the preset search.
    void textEditorTextChanged (juce::TextEditor& editor) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

private:
    std::unique_ptr<IconButton> makeIconButton (const juce::String& name, const juce::String& tooltip,
                                                int connectedEdges);
    /** The A/B lamps and the copy arrow for the slot shown. */
    void showComparisonSlot (bool settingsB);
    void setCopyArrow (bool pointsRight);
    void openSearch();
    /** fromResultList: the list box is calling us, so it is deleted after its callback returns. */
    void closeSearch (bool fromResultList);
    void stepPreset (int step);
    void openPresetMenu();
    void showPreferences();
    bool hasPreferences() const;
    juce::String getProcessorName() const;
    void detachFromManager();

    std::list<Listener*> listeners;
    audio::ProcessorUI* processorUI = nullptr;
    audio::BaseAudioProcessor* processor = nullptr;
    ProcessorSettingsManager* settingsManager = nullptr;
    juce::String title;

    std::unique_ptr<juce::DrawableButton> logoButton;
    std::unique_ptr<IconButton> undoButton, redoButton, aSettingsButton, bSettingsButton, copyButton, menuButton,
        nextPresetButton, previousPresetButton, searchPresetButton;
    std::unique_ptr<juce::TextButton> currentPresetButton;
    std::unique_ptr<juce::TextEditor> presetSearchField;
    std::unique_ptr<juce::ListBox> presetSearchResults;
    std::vector<PresetEntry> searchResults;

    juce::PopupMenu settingsMenu;
    float uiScale = 1.0f;
    bool settingsMenuShowing = false;
    bool copyPointsRight = true;

    DesktopActions desktopActions = DesktopActions::createDefault();
    /** The help notice and the About box: modal for the whole process, so they close with the header. */
    OwnedModalWindows modalWindows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorHeaderComponent)
};
} // namespace vexo
