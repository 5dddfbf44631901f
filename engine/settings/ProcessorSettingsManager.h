#pragma once

#include "engine/audio/CustomDataEntry.h"
#include "engine/audio/Uuid.h"
#include "engine/files/MemoryStream.h"
#include "engine/settings/PresetEntry.h"

#include <VexoIdentity.h>

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace vexo
{
class BasePropertyRepresentation;
struct SettingsKey;

namespace audio
{
    class BaseAudioProcessor;
}

/**
    The preset and settings service of a processor: the preset folders, the menu tree and program list
    behind them, the current preset, preset XML and files, and undo, redo and A/B snapshots.

    A processor that offers these inherits this class next to BaseAudioProcessor and calls initialise
    with itself from its constructor; everyone else finds it by a dynamic cast of the processor.
    Message thread only; there is no lock.
*/
class ProcessorSettingsManager
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The current preset name was set with notification. */
        virtual void presetChanged (const juce::String& presetName) = 0;
    };

    ProcessorSettingsManager();
    virtual ~ProcessorSettingsManager();

    ProcessorSettingsManager (const ProcessorSettingsManager&) = delete;
    ProcessorSettingsManager& operator= (const ProcessorSettingsManager&) = delete;

    /** Rows of the processor's own settings for the Preferences page; none by default. */
    virtual void getPreferencesProperties (std::list<std::shared_ptr<BasePropertyRepresentation>>& properties);

    /** Processor properties to persist in the properties file; none by default. */
    virtual void getSettingsKeys (std::list<SettingsKey>& keys);

    /** A processor that reads its presets itself returns true; the default reads the parameters. */
    virtual bool handlePresetXml (const juce::XmlElement& preset);

    /** Binds the manager to its processor: stores the start-up state as the A/B alternate, finds the
        preset folders (creating the user folder), scans them and selects the reset entry. */
    void initialise (audio::BaseAudioProcessor* processorToServe);

    //==============================================================================
    // Selection and naming

    /** Records an undo step, then selects index: the reset entry resets every parameter, any other
        index loads that preset file. An index outside the list is stored and nothing else happens. */
    void setCurrentPreset (int index);
    void loadPreviousPreset();
    void loadNextPreset();

    /** Every parameter back to its default, one host gesture each; custom data emptied. */
    void resetToDefaults();

    int getCurrentPresetIndex() const noexcept { return currentPresetIndex; }
    int getNumPresets() const noexcept { return programList.size(); }

    /** The name of a program-list entry; empty outside the list. */
    juce::String getPresetName (int index) const;

    /** Renames an entry (and the current name when it is the current entry) without notification. */
    void setPresetName (int index, const juce::String& name);

    juce::String getCurrentPresetName() const { return currentPresetName; }

    /** Sets the current name and tells every listener. */
    void setCurrentPresetName (const juce::String& name);

    juce::File getUserPresetFolder() const { return userPresetFolder; }
    juce::File getFactoryPresetFolder() const { return factoryPresetFolder; }

    /** Whether name (from a file, the clipboard or the user) can name a file in a preset folder:
        not empty, no folder separators, no control characters, not starting with "." (which would
        also hide it from the scan). A name is never taken as a path. */
    static bool isValidPresetFileName (const juce::String& name);

    /** The file of the user preset called name, or a default File when the name is not valid. */
    juce::File getUserPresetFile (const juce::String& name) const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    // Tree, program list and search

    /** Rescans both preset folders into the tree and the program list. The current index keeps naming the
        same preset file; it stays as it is when that file is gone. */
    void buildPresetTree();
    juce::ValueTree getPresetTree() const { return presetTree; }
    const juce::Array<PresetEntry>& getProgramList() const noexcept { return programList; }

    /** Entries whose names contain text, ignoring case, in list order. */
    void findPresets (const juce::String& text, std::vector<PresetEntry>& results) const;

    //==============================================================================
    // Preset XML and preset files

    /** The preset document of the current state; "preset-name" only when presetName is not empty. */
    std::unique_ptr<juce::XmlElement> createPresetXml (const juce::String& presetName);

    /** Applies a preset document. A document without "ParameterSettings", or one that belongs to
        another processor (or whose "processor-id" cannot be read), changes nothing and gives false.
        So does one whose custom data cannot be decoded. Otherwise every parameter is reset and then
        set from the document. */
    bool applyPresetXml (const juce::XmlElement& preset);

    std::unique_ptr<juce::XmlElement> createCustomDataXml();
    /** Hands the decoded entries to the processor's custom data; false, with nothing changed, for a
        processor without custom data or when an entry's "binaryData" is damaged. */
    bool applyCustomDataXml (const juce::XmlElement& customData);

    /** Writes the current state as a preset file. On success the folders are scanned again, the file's entry
        (when it lies in a preset folder) becomes the current one and its name the current name; nobody is told. */
    bool savePresetFile (const juce::File& file);

    /** Loads a preset file; the current name becomes presetName, or the file's name when that is empty.
        A file that cannot be read or parsed, or that is refused, gives false. */
    bool loadPresetFile (const juce::File& file, const juce::String& presetName);

    //==============================================================================
    // Snapshots, undo, redo and A/B

    /** Writes the state and the current name from position 0 of stream. */
    bool writeSnapshot (std::shared_ptr<vexo::files::MemoryStream> stream);

    /** Restores a snapshot. A stream that is cut short or damaged changes nothing and gives false;
        a stream that holds only a state restores the values and keeps the current name. */
    bool restoreSnapshot (std::shared_ptr<vexo::files::MemoryStream> stream);

    void pushUndoState();
    void undo();
    void redo();
    bool canUndo() const noexcept { return ! undoStates.empty(); }
    bool canRedo() const noexcept { return ! redoStates.empty(); }

    /** The current and the stored alternate state change places; the slot shown changes from A to B or back. */
    void switchABSettings();

    /** Whether the settings shown are slot B (the other slot is stored as the alternate); A at start-up. */
    bool isSettingsBShown() const noexcept { return settingsBShown; }

    /** The stored alternate becomes a copy of the current state. */
    void copyABSettings();

private:
    /** The program-list entry at index; an empty one outside the list. */
    PresetEntry entryAt (int index) const;
    std::shared_ptr<vexo::files::MemoryStream> makeSnapshot();
    bool restoreAndDrop (std::list<std::shared_ptr<vexo::files::MemoryStream>>& from,
                         std::list<std::shared_ptr<vexo::files::MemoryStream>>& saveCurrentTo);
    void notifyPresetChanged();
    bool isAcceptedProcessorId (const juce::String& text) const;
    /** Each parameter's value in a preset's "ParameterSettings", its default where the preset names none. */
    std::vector<float> readParameterSettings (const juce::XmlElement& parameterSettings);
    void applyParameterValues (const std::vector<float>& values);
    std::vector<float> currentParameterValues() const;
    static bool readCustomDataEntries (const juce::XmlElement& customData, std::vector<audio::CustomDataEntry>& entries);

    audio::BaseAudioProcessor* processor = nullptr;
    std::list<Listener*> listeners;
    std::shared_ptr<vexo::files::MemoryStream> alternateSnapshot;
    std::list<std::shared_ptr<vexo::files::MemoryStream>> undoStates, redoStates;
    std::list<Uuid> acceptedProcessorIds;
    juce::String makerName { identity::makerName };
    std::uint32_t snapshotFormatId[2] = { 0x0943473Eu, 0x8704AF4Au };
    int currentPresetIndex = 0;
    juce::String currentPresetName;
    juce::Array<PresetEntry> programList;
    juce::File factoryPresetFolder, userPresetFolder;
    juce::ValueTree presetTree { "Root" };
    int resetPresetIndex = 0;
    bool settingsBShown = false;
};
} // namespace vexo
