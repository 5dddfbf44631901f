#pragma once

#include "engine/audio/BaseAudioProcessor.h"
#include "engine/core/Language.h"
#include "engine/core/PropertyContainer.h"
#include "ui/editor/OwnedModalWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>

namespace vexo
{
class BasePropertyRepresentation;
class ProcessorSettingsManager;
class PropertyEditor;
struct PresetEntry;
struct SettingsKey;
} // namespace vexo

namespace vexo::audio
{
/**
    The base of every processor's editor content: the component the plug-in editor wraps.

    It keeps the editor's UI settings as properties of its own container (the host bridge saves and
    restores them), follows the processor's parameter changes on the message thread, owns the resize
    grip, the size limits and the tooltip window, and finds and highlights controls by parameter name
    (each control is named after the parameter it shows).

    Processor notifications arrive on whatever thread changed the processor; they only post a message,
    and every effect on components happens in handleMessage. Everything else runs on the message thread.

    The concrete editor starts listening to the processor at the end of its constructor, once everything a
    notification may touch exists, and only then reads the processor's values (updateUI), so that no change
    falls between reading and listening; it stops listening as the first step of its destructor (startListening,
    stopListening): another thread may notify at any time, and a notification must never reach an editor whose
    construction or destruction is under way.
*/
class ProcessorUI : public juce::Component,
                    public vexo::PropertyContainer,
                    public BaseAudioProcessor::Listener,
                    public juce::MessageListener
{
public:
    /** UI settings ids in the component's own container. */
    enum SettingsId : int
    {
        widthId = 4096,
        heightId = 4097,
        enableTooltipsId = 4098,
        uiLanguageId = 4099,
        uiScalingId = 4100,
        /** This id and the ones above are the processor's own settings, passed back to it. */
        firstProcessorSettingId = 8192
    };

    /** Item ids of the preset menu; a preset's id is firstPresetItemId plus its program-list index. */
    enum PresetMenuItemId : int
    {
        exportPresetItemId = 8208,
        importPresetItemId = 8209,
        copyPresetItemId = 8210,
        pastePresetItemId = 8211,
        firstPresetItemId = 8448
    };

    /** Carries one foreign parameter change to the message thread. */
    class ParameterChangeMessage : public juce::Message
    {
    public:
        ParameterChangeMessage (int parameterIndexToUse, float valueToUse)
            : parameterIndex (parameterIndexToUse), value (valueToUse)
        {
        }

        const int parameterIndex;
        const float value; // as the processor's notification carried it
    };

    /** Restores the editor's default size on a double-click of the resize grip. */
    class ResizeGripMouseListener : public juce::MouseListener
    {
    public:
        explicit ResizeGripMouseListener (ProcessorUI& ownerToUse) : owner (ownerToUse) {}
        void mouseDoubleClick (const juce::MouseEvent& event) override;

    private:
        ProcessorUI& owner;
    };

    /** After a mouse press inside the editor, takes the keyboard focus from a button or box the press gave it
        to, so that Return or Space never clicks a control the user did not reach with the keyboard. */
    class ClickFocusListener : public juce::MouseListener
    {
    public:
        explicit ClickFocusListener (ProcessorUI& ownerToUse) : owner (ownerToUse) {}
        void mouseDown (const juce::MouseEvent& event) override;

    private:
        ProcessorUI& owner;
    };

    /** The processor outlives the editor. */
    explicit ProcessorUI (BaseAudioProcessor& processorToShow);
    ~ProcessorUI() override;

    /** Registers the editor as a listener of its processor, once; the concrete editor's constructor calls it
        when everything a notification may touch exists, and reads the processor's values after it. */
    void startListening();

    /** Removes the registration; once it returns, no other thread is inside a notification of this editor.
        The concrete editor's destructor calls it first (the base's calls it again, harmlessly). */
    void stopListening();

    /** Refreshes every control from the processor. */
    virtual void updateUI() = 0;

    /** One foreign parameter change, on the message thread; the base refreshes everything. */
    virtual void parameterChanged (int parameterIndex, float value);

    /** Appends this editor's rows of the Preferences page. */
    virtual void getPreferencesProperties (std::list<std::shared_ptr<vexo::BasePropertyRepresentation>>& properties);

    /** Appends the properties persisted as the editor's UI settings, in the order they are applied
        when the editor opens: the size first (only while resizable), then tooltips and UI scale.
        Subclasses call the base and append their own keys. */
    virtual void getSettingsKeys (std::list<vexo::SettingsKey>& keys);

    /** The index of the first parameter whose name is the component's name, or -1. */
    virtual int getControlParameterIndex (juce::Component& component);

    /** Colours (or restores to the theme's colour) every direct child named after the parameter. */
    virtual void setControlHighlight (int parameterIndex, bool isHighlighted, juce::Colour colour);

    /** The theme's window background; nothing without a theme. Subclasses call it from paint. */
    virtual void drawBackground (juce::Graphics& g, int width, int height);

    BaseAudioProcessor& getProcessor() noexcept { return processor; }

    /** The processor's settings manager, or null when the processor is not one. */
    vexo::ProcessorSettingsManager* getSettingsManager();

    //==============================================================================
    // Presets. These reach the settings manager and do nothing when the processor is not one.

    /** Rebuilds the preset menu, shows it below target (at least minimumWidth wide) with showMenuAsync and
        carries out the chosen item. */
    void showPresetMenu (juce::Component* target, int minimumWidth);

    /** Shows a menu of this editor without a modal loop; onResult gets the chosen id (0 when dismissed), and
        only while the editor exists. Closing the editor closes its open menus. */
    void showMenuAsync (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                        std::function<void (int result)> onResult);

    /** Rescans the preset folders and rebuilds the menu: one section per top folder of the preset tree,
        then the import and export section. */
    void createPresetMenu();

    /** Adds one level of the preset tree: folders as sub-menus, presets as items. */
    void addPresetMenuItems (juce::PopupMenu& menu, const juce::ValueTree& node);

    /** Carries out a preset menu result; 0 (dismissed) and ids without an item do nothing. */
    void presetMenuItemSelected (int result);

    const juce::PopupMenu& getPresetMenu() const noexcept { return presetMenu; }

    /** Puts the current settings on the clipboard as preset XML, with the current preset name. */
    void copyPresetToClipboard();

    /** Applies preset XML from the clipboard after recording an undo step; a text that is no preset
        changes nothing and records nothing. */
    void pastePresetFromClipboard();

    /** Writes the current settings as a preset file; an empty path asks for one in a file chooser that does
        not block the host, and a name chosen there without ".xml" gets it (asking first when that file
        exists). On success the preset takes the file's name; a failure is told through showNotice. */
    void exportPreset (const juce::String& path);

    /** Loads a preset file after recording an undo step; an empty path asks for one as exportPreset does. A
        file that cannot be read as a preset changes nothing (not even the undo history) and is told through
        showNotice. */
    void importPreset (const juce::String& path);

    /** The file a chosen preset file name stands for: the name with ".xml" added unless it ends so already
        (in any letter case). */
    static juce::File withPresetExtension (const juce::File& file);

    /** Loads a preset the search found, recording an undo step first as every other load does; the
        preset takes the file's name and the current program index stays. */
    void loadFoundPreset (const vexo::PresetEntry& entry);

    /** Shows the embedded Preferences page below the header bar, with rows rebuilt from current values. */
    void showPreferences();

    vexo::PropertyEditor* getPreferencesPage() const noexcept { return preferencesPage.get(); }

    /** Hides the resize grip; Width and Height are then neither applied nor persisted. */
    void disableResizing();

    /** Property 4098; true when absent or of another type. */
    bool tooltipsEnabled() const;

    /** Who applies the UI-scaling setting. Without a handler the setting is JUCE's process-wide scale
        factor; a plug-in editor that hosts this component sets one that scales just its own window (a
        process-wide factor confuses the size of a window embedded in a host's window on X11). Setting a
        handler calls it at once with the current scale. */
    void setUiScaleHandler (std::function<void (float scale)> handler);

    /** The scale this editor is drawn at: the UI-scaling setting when a handler applies it, else JUCE's
        process-wide scale factor. */
    float getUiScale() const;

    /** The size a double-click on the resize grip restores: the size of the first layout, which is
        also the minimum size (0 x 0 before it). */
    int getDefaultWidth() const noexcept { return defaultWidth; }
    int getDefaultHeight() const noexcept { return defaultHeight; }

    void resized() override;
    void propertyChanged (int id, const Variant& value) override;

    /** The editor takes the keyboard focus itself whenever no control is chosen for it (a click on the
        background, the window gaining the focus, a focused component hidden); controls get it from Tab. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** Posts the change to the message thread unless sender is this editor: its controls pass the
        ProcessorUI itself (not a control or a derived pointer) as sender for changes they make. */
    void parameterValueChanged (int index, float value, const void* sender) override;
    void stateRestored() override;
    void channelLayoutsChanged (const ChannelLayout& input, const ChannelLayout& output) override;

    void handleMessage (const juce::Message& message) override;

    /** The scale steps the UI-scaling setting may take, in percent; a stored value outside is brought
        inside, so a damaged settings file cannot scale every window of the host to nothing. */
    static constexpr int minimumUiScaling = 50;
    static constexpr int maximumUiScaling = 200;

protected:
    /** Shows a notice to the user; the base shows a message box of this editor (showMessageBox). Tests replace
        it, as a message box needs a display. */
    virtual void showNotice (const juce::MessageBoxOptions& options);

    /** Asks a question with two buttons (the first one confirms) without blocking; the base shows a message
        box of this editor (showMessageBox). */
    virtual void askToConfirm (const juce::MessageBoxOptions& options, std::function<void (bool confirmed)> onAnswer);

    /** Shows a message box as juce::AlertWindow::showAsync does, without a modal loop, but owned by this editor:
        closing the editor closes it (the box is modal for the whole process and would block the module's other
        windows, and its code may be unloaded with the module). onResult gets the button's result (the last
        button's is 0), only while the editor exists. */
    void showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int result)> onResult);

    /** The system clipboard; tests replace them, as the clipboard needs a display. */
    virtual juce::String readClipboardText();
    virtual void writeClipboardText (const juce::String& text);

    BaseAudioProcessor& processor;

    bool resizable = true;
    bool firstLayoutDone = false;

    /** The languages the UI-language choice offers. */
    std::set<localization::Language> offeredLanguages;

    /** Parameters the host currently highlights, by index. */
    std::map<int, juce::Colour> highlightColours;

    /** Exists while tooltips are switched on; a child of this component. */
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    /** Rebuilt each time the preset menu opens. */
    juce::PopupMenu presetMenu;

    /** The embedded Preferences page, created on first use; covers everything below the header bar. */
    std::unique_ptr<vexo::PropertyEditor> preferencesPage;

    int defaultWidth = 0;
    int defaultHeight = 0;

    /** Size limits of the grip and of the Width and Height settings; the first layout sets the minimum. */
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;
    ResizeGripMouseListener resizeGripListener { *this };
    ClickFocusListener clickFocusListener { *this };

private:
    void applyStoredSize (int id, const Variant& value);
    void applyLanguage (const Variant& value);
    void applyUiScale (float scale);
    /** A UI-scaling setting (percent) as a factor, brought inside the offered range. */
    static float uiScaleOf (const Variant& percent);

    std::function<void (float)> uiScaleHandler;
    bool listening = false;
    float handledUiScale = 1.0f;
    void showPresetFailure (const juce::String& message);
    /** Opens the preset file chooser in the user preset folder; onChosen runs only with a file and an editor. */
    void choosePresetFile (const juce::String& title, bool forSaving, std::function<void (const juce::File&)> onChosen);
    void writePresetFile (const juce::File& file);
    void loadPresetFile (const juce::File& file);

    std::unique_ptr<juce::FileChooser> presetFileChooser;
    OwnedModalWindows modalWindows;
    int openMenus = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorUI)
};
} // namespace vexo::audio
