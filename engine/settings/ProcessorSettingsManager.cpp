/*
 * Keeps a processor's presets, its undo and redo history and its A/B comparison. Presets travel as
 * XML: saving collects parameter values and custom data into a document, and loading checks the
 * document before it changes the processor. Undo, redo and A/B instead use binary snapshots in
 * memory, written by writeSnapshot and read back in the same order by restoreSnapshot. The program
 * list, the current index and the current name are shared by both sides of the preset handling,
 * and the list is rebuilt from the folders at start-up and after a save. initialise has to run
 * first, since the other work goes through the processor it stores.
 */
#include "engine/settings/ProcessorSettingsManager.h"

#include "engine/audio/BaseAudioProcessor.h"
#include "engine/audio/BaseCustomData.h"
#include "engine/audio/CustomDataEntries.h"
#include "engine/core/Utf8Text.h"
#include "engine/settings/ApplicationDataFolders.h"
#include "engine/settings/PresetDocument.h"
#include "engine/settings/PresetFolderScanner.h"

#include <algorithm>
#include <exception>

namespace vexo
{
namespace
{
    // The two section tags are looked up without regard to letter case when a preset is read. The
    // tags of the root and of the single parameters are written but not checked on reading.
    const juce::String presetTag ("Preset"), parameterSettingsTag ("ParameterSettings"), parameterTag ("Parameter"),
        customDataTag ("CustomData");
    const juce::Identifier processorIdAttribute ("processor-id"), presetNameAttribute ("preset-name"),
        idAttribute ("id"), unitAttribute ("unit"), parameterValueAttribute ("value"), parameterNameAttribute ("name"),
        binaryDataAttribute ("binaryData");

    // Gives null when the processor does not implement the custom data interface, so callers test
    // the result and leave custom data out in that case.
    audio::BaseCustomData* customDataOf (audio::BaseAudioProcessor* processor)
    {
        return dynamic_cast<audio::BaseCustomData*> (processor);
    }

    // Reads up to eight bytes and leaves the stream where reading stopped, also on a mismatch. A
    // caller that wants to go on from the old position has to restore it.
    bool readFormatId (files::BinaryInputStream& stream, const std::uint32_t (&expected)[2])
    {
        std::uint32_t first = 0, second = 0;
        return stream.readUInt32 (first) && stream.readUInt32 (second) && first == expected[0] && second == expected[1];
    }
} // namespace

ProcessorSettingsManager::ProcessorSettingsManager() = default;
ProcessorSettingsManager::~ProcessorSettingsManager() = default;

void ProcessorSettingsManager::getPreferencesProperties (std::list<std::shared_ptr<BasePropertyRepresentation>>&) {}
// Leaves the list empty, and with no keys no processor settings are stored.
void ProcessorSettingsManager::getSettingsKeys (std::list<SettingsKey>&) {}
// False means that the preset was not taken over here, so applyPresetXml carries on with the
// preset name and the custom data.
bool ProcessorSettingsManager::handlePresetXml (const juce::XmlElement&) { return false; }

// The processor must not be null and has to be ready to write its state, because the first
// snapshot is taken at once. The pointer is kept for the later calls.
void ProcessorSettingsManager::initialise (audio::BaseAudioProcessor* processorToServe)
{
    processor = processorToServe;

    // The A/B slot starts as the state at start-up, before the start-up name is set.
    alternateSnapshot = std::make_shared<files::MemoryStream>();
    writeSnapshot (alternateSnapshot);

    acceptedProcessorIds = { processor->getProcessorId() };

    // A colon in the product name becomes a blank, so that "Suite:One" uses the folder "Suite
    // One".
    const auto productName = Utf8Text::toJuceString (processor->getName()).replaceCharacter (':', ' ');
    const auto presetFolderBelow = [&] (const juce::File& applicationData)
    {
        return applicationData.getChildFile (makerName).getChildFile (productName).getChildFile ("Presets");
    };

    factoryPresetFolder = presetFolderBelow (ApplicationDataFolders::getCommonFolder());
    userPresetFolder = presetFolderBelow (ApplicationDataFolders::getUserFolder());
    // Only the user folder is created. A missing factory folder is simply scanned as empty.
    userPresetFolder.createDirectory();

    presetTree = juce::ValueTree (PresetFolderScanner::rootType);
    buildPresetTree();

    // Set after buildPresetTree, which fills the list and fixes the place of the reset entry.
    currentPresetIndex = resetPresetIndex;
    if (juce::isPositiveAndBelow (resetPresetIndex, programList.size()))
        currentPresetName = programList.getReference (resetPresetIndex).name;
}

//==============================================================================
void ProcessorSettingsManager::setCurrentPreset (int index)
{
    // Taken before anything changes, so that one undo brings back the values from before the
    // switch.
    pushUndoState();
    // Set before loading, so listeners called during the load already find the new index.
    currentPresetIndex = index;

    if (index == resetPresetIndex)
    {
        resetToDefaults();
        currentPresetName = getPresetName (resetPresetIndex);
        notifyPresetChanged();
        processor->notifyStateRestored();
        return;
    }

    // A copy, not a reference into the list: it stays valid even if the list is rebuilt while the
    // preset is being applied.
    const auto entry = entryAt (index);

    // An entry without a file (outside the list) loads nothing.
    if (entry.path.isNotEmpty() && juce::File::isAbsolutePath (entry.path))
        loadPresetFile (juce::File (entry.path), entry.name);
}

void ProcessorSettingsManager::loadPreviousPreset()
{
    // Adding n - 1 steps back without going negative. With 5 presets, index 3 gives 2, and index 0
    // gives (0 + 4) % 5 = 4, the last one.
    if (const auto n = getNumPresets(); n > 0)
        setCurrentPreset ((currentPresetIndex % n + n - 1) % n);
}

void ProcessorSettingsManager::loadNextPreset()
{
    // The inner step brings a negative index into range first. With 5 presets, 4 wraps to 0, and
    // -1 becomes 4 and then 0.
    if (const auto n = getNumPresets(); n > 0)
        setCurrentPreset (((currentPresetIndex % n + n) % n + 1) % n);
}

void ProcessorSettingsManager::resetToDefaults()
{
    // Indices may have gaps, so each one is tested before it is used; the same test guards the
    // other parameter loops here.
    for (int index = 0; index < processor->getNumParameters(); ++index)
        if (processor->hasParameter (index))
            processor->resetParameter (index);

    // An empty list takes the place of the custom data, which has no defaults of its own to return
    // to.
    if (auto* customData = customDataOf (processor))
        customData->setCustomData ({});
}

juce::String ProcessorSettingsManager::getPresetName (int index) const
{
    return entryAt (index).name;
}

PresetEntry ProcessorSettingsManager::entryAt (int index) const
{
    return juce::isPositiveAndBelow (index, programList.size()) ? programList.getReference (index) : PresetEntry {};
}

void ProcessorSettingsManager::setPresetName (int index, const juce::String& name)
{
    if (! juce::isPositiveAndBelow (index, programList.size()))
        return;

    // Changes the shown name in the list, not the file or the tree node. The next buildPresetTree
    // takes names from the files again.
    programList.getReference (index).name = name;

    if (index == currentPresetIndex)
        currentPresetName = name;
}

void ProcessorSettingsManager::setCurrentPresetName (const juce::String& name)
{
    // Stored before the call, because notifyPresetChanged passes on the member. Listeners are
    // called even if the name is the same as before.
    currentPresetName = name;
    notifyPresetChanged();
}

bool ProcessorSettingsManager::isValidPresetFileName (const juce::String& name)
{
    // Names starting with a dot would be skipped by the folder scan, and ".." would lead out of
    // the folder. Both kinds of slash are refused whatever the platform uses.
    if (name.trim().isEmpty() || name.startsWithChar ('.') || name.containsAnyOf ("/\\"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}

juce::File ProcessorSettingsManager::getUserPresetFile (const juce::String& name) const
{
    if (! isValidPresetFileName (name))
        return {};

    // The ending is added here because the scan lists only .xml files.
    const auto file = userPresetFolder.getChildFile (name + ".xml");
    // A second check on the resolved path: a name that JUCE takes for an absolute path, such as
    // one starting with "~" outside Windows, would replace the folder instead of being added to
    // it. The caller gets an empty File then and has to test for it.
    return file.getParentDirectory() == userPresetFolder ? file : juce::File();
}

void ProcessorSettingsManager::addListener (Listener* listener)
{
    // The pointer is stored without ownership, so a listener has to be removed before it is
    // destroyed. One added twice is called twice, and a single removeListener takes out both.
    listeners.push_back (listener);
}

void ProcessorSettingsManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void ProcessorSettingsManager::notifyPresetChanged()
{
    // Walks the list itself, so a listener must not add or remove listeners from within the call.
    for (auto* listener : listeners)
        listener->presetChanged (currentPresetName);
}

//==============================================================================
void ProcessorSettingsManager::buildPresetTree()
{
    // The current index names a place in the list, which a file added or removed before it moves: the entry is
    // found again by its file. One whose file is gone keeps its index, there being no entry of its own to name.
    const auto currentPath = entryAt (currentPresetIndex).path;

    PresetFolderScanner::build (factoryPresetFolder, userPresetFolder, presetTree, programList);
    // The scanner puts the reset entry first in the list it builds.
    resetPresetIndex = 0;

    if (const auto index = PresetFolderScanner::indexOfPath (programList, currentPath); index >= 0)
        currentPresetIndex = index;
}

void ProcessorSettingsManager::findPresets (const juce::String& text, std::vector<PresetEntry>& results) const
{
    PresetFolderScanner::findPresets (programList, text, results);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ProcessorSettingsManager::createPresetXml (const juce::String& presetName)
{
    auto preset = std::make_unique<juce::XmlElement> (presetTag);
    auto* parameterSettings = new juce::XmlElement (parameterSettingsTag);

    for (int index = 0; index < processor->getNumParameters(); ++index)
    {
        if (! processor->hasParameter (index))
            continue;

        const auto info = processor->getParameterInfo (index);
        auto* parameter = parameterSettings->createNewChildElement (parameterTag);
        parameter->setAttribute (idAttribute, index);
        parameter->setAttribute (unitAttribute, Utf8Text::toJuceString (info.unit));
        parameter->setAttribute (parameterValueAttribute, static_cast<double> (processor->getParameterValue (index)));
        parameter->setAttribute (parameterNameAttribute, Utf8Text::toJuceString (info.name));
    }

    // From here on the preset owns the element and deletes it; the pointer stays usable for the
    // attributes set below.
    preset->addChildElement (parameterSettings);
    parameterSettings->setAttribute (processorIdAttribute, juce::String (processor->getProcessorId().toString()));

    // Left out when empty, and applyPresetXml then leaves the name to its caller.
    if (presetName.isNotEmpty())
        parameterSettings->setAttribute (presetNameAttribute, presetName);

    preset->addChildElement (createCustomDataXml().release());
    return preset;
}

bool ProcessorSettingsManager::isAcceptedProcessorId (const juce::String& text) const
{
    try
    {
        const Uuid id (text.toStdString());
        return std::find (acceptedProcessorIds.begin(), acceptedProcessorIds.end(), id) != acceptedProcessorIds.end();
    }
    catch (const std::exception&)
    {
        return false; // unreadable: treated like another processor's preset
    }
}

// Checks first, then changes. A false result means that the preset was refused with the parameters
// and custom data untouched, since the returns with false all come before the first value is
// applied.
bool ProcessorSettingsManager::applyPresetXml (const juce::XmlElement& preset)
{
    const auto* parameterSettings = PresetDocument::findChild (preset, parameterSettingsTag);

    if (parameterSettings == nullptr)
        return false;

    // Checked before anything is reset: another processor's preset must not cost the current settings.
    const auto processorId = parameterSettings->getStringAttribute (processorIdAttribute);
    // A preset without an id is accepted; only an id that is present and not in the list refuses
    // it.
    if (processorId.isNotEmpty() && ! isAcceptedProcessorId (processorId))
        return false;

    // Decoded before anything is reset as well: damaged binary data refuses the whole preset.
    const auto* customData = PresetDocument::findChild (preset, customDataTag);
    std::vector<audio::CustomDataEntry> customDataEntries;
    if (customData != nullptr && ! readCustomDataEntries (*customData, customDataEntries))
        return false;

    // Every parameter goes straight to the preset's value, or to its default where the preset names none: one
    // host gesture each, never a detour through the default that the audio (and the host's automation) would see.
    applyParameterValues (readParameterSettings (*parameterSettings));
    // Cleared before handlePresetXml runs, so neither that handler nor a preset without custom
    // data keeps entries of the previous preset.
    if (auto* target = customDataOf (processor))
        target->setCustomData ({});

    // When the handler takes the preset over, the name and the decoded entries are not applied
    // below; only the notification remains to be done.
    if (handlePresetXml (preset))
    {
        processor->notifyStateRestored();
        return true;
    }

    if (const auto presetName = parameterSettings->getStringAttribute (presetNameAttribute); presetName.isNotEmpty())
        setCurrentPresetName (presetName);

    processor->notifyStateRestored();

    // The entries follow after the notification. Without a CustomData element the empty list set
    // above stays in place.
    if (auto* target = customDataOf (processor); target != nullptr && customData != nullptr)
        target->setCustomData (customDataEntries);

    return true;
}

// Returns one value per parameter index, starting from the defaults and overwritten by what the
// preset names. Nothing is applied yet. If an index occurs twice, the later readable value wins.
std::vector<float> ProcessorSettingsManager::readParameterSettings (const juce::XmlElement& parameterSettings)
{
    std::vector<float> values;
    // An index without a parameter still gets a slot, so that position and parameter index stay
    // equal.
    for (int index = 0; index < processor->getNumParameters(); ++index)
        values.push_back (processor->hasParameter (index) ? processor->getParameterInfo (index).defaultValue : 0.0f);

    for (const auto* parameter : parameterSettings.getChildIterator())
    {
        if (! parameter->hasAttribute (idAttribute))
            continue;

        const auto index = PresetDocument::parseInteger (parameter->getStringAttribute (idAttribute));

        // This test also protects the write below: it relies on hasParameter being false for
        // indices at or beyond getNumParameters, the size of the vector.
        if (index < 0 || ! processor->hasParameter (index))
            continue;

        // A value that names no number ("nan", or thousands of digits) keeps the parameter at its default; a
        // parameter without a value is set to 0, as a preset of an earlier version meant.
        double value = 0.0;
        if (parameter->hasAttribute (parameterValueAttribute)
            && ! PresetDocument::parseNumber (parameter->getStringAttribute (parameterValueAttribute), value))
            continue;

        // The value is bounded to the float range: "0.5" is stored as 0.5, while "1e999" is read
        // as infinity and becomes the largest float.
        values[static_cast<size_t> (index)] = PresetDocument::toFloat (value);
    }

    return values;
}

void ProcessorSettingsManager::applyParameterValues (const std::vector<float>& values)
{
    // A parameter the preset leaves as it is gets no gesture: the host would take it for a touch of the control.
    for (int index = 0; index < static_cast<int> (values.size()); ++index)
        if (processor->hasParameter (index) && processor->getParameterValue (index) != values[static_cast<size_t> (index)])
            processor->setParameterValueAsGesture (index, values[static_cast<size_t> (index)]);
}

// Always returns an element; it has no children when the processor has no custom data interface or
// reports no data.
std::unique_ptr<juce::XmlElement> ProcessorSettingsManager::createCustomDataXml()
{
    auto element = std::make_unique<juce::XmlElement> (customDataTag);
    std::vector<audio::CustomDataEntry> entries;

    if (auto* customData = customDataOf (processor); customData != nullptr && customData->getCustomData (entries))
    {
        for (const auto& entry : entries)
        {
            // An entry name is only valid as a tag when it is a valid XML name.
            // Names come from stored states: bytes that are not UTF-8 must not reach the framework's
            // converter, which writes past its buffer on them.
            const auto tag = Utf8Text::toJuceString (entry.name);
            auto* child = element->createNewChildElement (juce::XmlElement::isValidXmlName (tag) ? tag : "Entry");
            // An entry without a stream is written as an empty block, in the form "0.", which
            // decodeBinaryData reads back as zero bytes.
            const auto size = entry.data != nullptr ? static_cast<size_t> (entry.data->getSize()) : 0;
            const juce::MemoryBlock block (size > 0 ? entry.data->getData() : nullptr, size);
            child->setAttribute (binaryDataAttribute, block.toBase64Encoding());
        }
    }

    return element;
}

bool ProcessorSettingsManager::applyCustomDataXml (const juce::XmlElement& customData)
{
    auto* target = customDataOf (processor);
    std::vector<audio::CustomDataEntry> entries;

    // All entries are decoded before the target is touched, so a damaged one leaves the present
    // custom data as it is.
    if (target == nullptr || ! readCustomDataEntries (customData, entries))
        return false;

    return target->setCustomData (entries);
}

// Appends one entry per child, in document order, with the tag as its name. A child without binary
// data gives an empty entry. On false the entries read so far remain in the vector, and the caller
// has to discard them.
bool ProcessorSettingsManager::readCustomDataEntries (const juce::XmlElement& customData,
                                                      std::vector<audio::CustomDataEntry>& entries)
{
    for (const auto* child : customData.getChildIterator())
    {
        juce::MemoryBlock block;
        if (child->hasAttribute (binaryDataAttribute)
            && ! PresetDocument::decodeBinaryData (child->getStringAttribute (binaryDataAttribute), block))
            return false;

        entries.push_back ({ child->getTagName().toStdString(),
                             std::make_shared<files::MemoryStream> (block.getData(), block.getSize()) });
    }

    return true;
}

bool ProcessorSettingsManager::savePresetFile (const juce::File& file)
{
    // No name is stored inside the file; after loading, the name comes from the caller or from the
    // file name.
    const auto preset = createPresetXml ({});

    if (! preset->writeTo (file))
        return false;

    // Listed and current before anyone hears of the new name: the host's program is looked up by the index.
    buildPresetTree();
    // A file saved outside the scanned folders is not in the list, and the index then stays where
    // buildPresetTree left it.
    if (const auto index = PresetFolderScanner::indexOfPath (programList, file.getFullPathName()); index >= 0)
        currentPresetIndex = index;

    currentPresetName = PresetFolderScanner::nameFromPath (file.getFullPathName());
    return true;
}

// Returns false when the file cannot be read or parsed, or when applyPresetXml refuses it. The
// exceptions caught here are turned into the same result.
bool ProcessorSettingsManager::loadPresetFile (const juce::File& file, const juce::String& presetName)
{
    try
    {
        file.getParentDirectory().setAsCurrentWorkingDirectory();

        const auto preset = PresetDocument::parseFile (file);

        if (preset == nullptr || ! applyPresetXml (*preset))
            return false;

        // Comes after applyPresetXml, so this name overrides one stored in the document. For a
        // listed preset it is the name shown in the menu, translated where the list is.
        setCurrentPresetName (presetName.isNotEmpty() ? presetName
                                                      : PresetFolderScanner::nameFromPath (file.getFullPathName()));
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

//==============================================================================
bool ProcessorSettingsManager::writeSnapshot (std::shared_ptr<files::MemoryStream> stream)
{
    stream->setPosition (0);
    processor->writeState (stream);

    if (auto* customData = customDataOf (processor))
    {
        std::vector<audio::CustomDataEntry> entries;
        // The result is not tested: an empty list is written too, so that the reader finds a list
        // at this place whenever the processor supports custom data.
        customData->getCustomData (entries);
        // The snapshot repeats the entries after the state, without their marker.
        audio::CustomDataEntries::write (*stream, entries);
    }

    stream->writeUInt32 (snapshotFormatId[0]);
    stream->writeUInt32 (snapshotFormatId[1]);
    stream->writeString (currentPresetName.toStdString());
    return true;
}

// Brings back what writeSnapshot wrote. The values before and after are compared at the end to
// find the parameters that changed.
bool ProcessorSettingsManager::restoreSnapshot (std::shared_ptr<files::MemoryStream> stream)
{
    if (stream == nullptr || stream->getSize() < 16)
        return false;

    stream->setPosition (0);
    // Has to be taken before readState overwrites the values.
    const auto valuesBefore = currentParameterValues();

    // The state is checked whole before any of it is applied.
    if (! processor->readState (stream))
        return false;

    if (auto* customData = customDataOf (processor))
    {
        std::vector<audio::CustomDataEntry> entries;
        if (audio::CustomDataEntries::read (*stream, entries))
            customData->setCustomData (entries);
    }

    // The id takes eight bytes, so a name can follow only if more than eight are left.
    if (stream->getSize() - stream->getPosition() > 8)
    {
        const auto trailerStart = stream->getPosition();
        std::string name;

        // A damaged name keeps the current one, as a snapshot without a name does.
        if (readFormatId (*stream, snapshotFormatId) && stream->tryReadString (name))
            setCurrentPresetName (Utf8Text::toJuceString (name));
        else
            stream->setPosition (trailerStart);
    }

    // The state was applied without notification; these are the user's edits (undo, redo, A/B), which the host
    // must hear of, one gesture for each parameter that changed.
    const auto valuesAfter = currentParameterValues();
    // Both vectors have one slot per parameter index, so a position can be passed on as the index.
    // Slots without a parameter hold 0 on both sides and are not announced.
    for (size_t index = 0; index < valuesAfter.size(); ++index)
        if (valuesAfter[index] != valuesBefore[index])
            processor->announceParameterValue (static_cast<int> (index));

    return true;
}

std::vector<float> ProcessorSettingsManager::currentParameterValues() const
{
    std::vector<float> values;
    for (int index = 0; index < processor->getNumParameters(); ++index)
        values.push_back (processor->hasParameter (index) ? processor->getParameterValue (index) : 0.0f);
    return values;
}

// Makes a new stream each time, so later snapshots cannot overwrite the steps kept in the undo and
// redo lists.
std::shared_ptr<files::MemoryStream> ProcessorSettingsManager::makeSnapshot()
{
    auto stream = std::make_shared<files::MemoryStream>();
    writeSnapshot (stream);
    return stream;
}

void ProcessorSettingsManager::pushUndoState()
{
    undoStates.push_back (makeSnapshot());
    // A new change starts a new line of history; the undone steps no longer follow from the
    // present state.
    redoStates.clear();
}

// Moves one step between the two histories. With undo steps A, B and the present state C, undo
// appends C to the redo list, takes B off the undo list and restores it; A remains. An empty list
// changes nothing.
bool ProcessorSettingsManager::restoreAndDrop (std::list<std::shared_ptr<files::MemoryStream>>& from,
                                               std::list<std::shared_ptr<files::MemoryStream>>& saveCurrentTo)
{
    if (from.empty())
        return false;

    // Saved before restoring, or the present state would be lost to the opposite direction.
    saveCurrentTo.push_back (makeSnapshot());
    // This copy of the shared pointer keeps the snapshot alive after pop_back removes it from the
    // list.
    const auto step = from.back();
    from.pop_back();
    return restoreSnapshot (step);
}

void ProcessorSettingsManager::undo()
{
    restoreAndDrop (undoStates, redoStates);
}

void ProcessorSettingsManager::redo()
{
    restoreAndDrop (redoStates, undoStates);
}

void ProcessorSettingsManager::switchABSettings()
{
    // The present state is captured before the other slot is restored, then takes that slot's
    // place. Two switches without edits between them lead back to the same settings.
    auto current = makeSnapshot();
    restoreSnapshot (alternateSnapshot);
    alternateSnapshot = current;
    settingsBShown = ! settingsBShown;
}

void ProcessorSettingsManager::copyABSettings()
{
    // Overwrites the hidden slot with the present state, so the next switch starts from equal
    // settings. Which side is shown does not change, and the undo lists are unaffected because
    // they hold streams of their own.
    writeSnapshot (alternateSnapshot);
}
} // namespace vexo
