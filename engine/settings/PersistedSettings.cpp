/*
 * Keeps chosen properties of a container as XML text inside a properties file, with one entry for
 * UI settings and one for processor settings. Saving turns the listed keys into child elements and
 * stores them under a key derived from the processor's name; loading looks up the same key, parses
 * the text and applies each child to the property it names. The key list links element names to
 * property ids, so both directions need matching lists. Loading changes only properties that
 * already exist, because their current value decides how the text is read.
 */
#include "engine/settings/PersistedSettings.h"

#include "engine/core/SafeXmlReader.h"
#include "engine/core/Utf8Text.h"
#include "engine/settings/ApplicationDataFolders.h"

#include <cmath>
#include <map>

namespace vexo
{
namespace
{
const char* const uiSettingsTag = "UI-SETTINGS";
const char* const processorSettingsTag = "PROCESSOR-SETTINGS";
const char* const settingValueAttribute = "val";

// "My Limiter" gives "My-Limiter", hence the entries "My-Limiter-Settings" and
// "My-Limiter-Processor-Settings". Changing this rule would leave settings stored earlier unfound.
juce::String getKeyPrefix (const juce::String& processorName)
{
    return processorName.replaceCharacter (' ', '-');
}

// A damaged file may hold "nan" or "inf" for a number; those would reach sizes and scales.
bool parsesToUsableValue (const Variant& current, const std::string& text)
{
    // The text is tried on a deep copy, so a failed or non-finite parse cannot touch the value the
    // container holds.
    Variant trial = current.deepCopy();

    try
    {
        trial.fromString (text);
    }
    catch (const std::invalid_argument&)
    {
        return false;
    }
    catch (const std::out_of_range&)
    {
        return false;
    }

    // The conversion can succeed and still give a value that is not finite, so both floating-point
    // types are checked after it; other types pass once they parse.
    if (trial.holds<float>())
        return std::isfinite (trial.get<float>());

    if (trial.holds<double>())
        return std::isfinite (trial.get<double>());

    return true;
}
} // namespace

juce::String PersistedSettings::getApplicationName (const juce::String& suiteName, int majorVersion)
{
    // The version is added only when the name does not end in a letter or digit: "Suite A" gives
    // "SuiteA", while "Suite:" with version 2 gives "Suite2". An empty name leaves just the
    // version.
    const auto lastCharacter = suiteName.getLastCharacter();
    auto name = suiteName.isNotEmpty() && juce::CharacterFunctions::isLetterOrDigit (lastCharacter)
                    ? suiteName
                    : suiteName + juce::String (majorVersion);

    return name.removeCharacters (" :");
}

juce::PropertiesFile::Options PersistedSettings::getPropertiesFileOptions (const juce::String& suiteName, int majorVersion)
{
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName (suiteName, majorVersion);
    options.filenameSuffix = "prop";
    options.folderName = ApplicationDataFolders::makerName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // JUCE takes this as the delay between a change and its automatic save, so changes in quick
    // succession share one write.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File PersistedSettings::getPropertiesFileLocation (const juce::String& suiteName, int majorVersion)
{
    // A separator in the suite name must not move the file out of the maker's folder.
    const auto fileName = getApplicationName (suiteName, majorVersion).removeCharacters ("/") + ".prop";
    return ApplicationDataFolders::getMakerFolder (false).getChildFile (fileName);
}

std::unique_ptr<SettingsFile> PersistedSettings::createPropertiesFile (const juce::String& suiteName, int majorVersion)
{
    return std::make_unique<SettingsFile> (getPropertiesFileLocation (suiteName, majorVersion),
                                                   getPropertiesFileOptions (suiteName, majorVersion));
}

juce::String PersistedSettings::getUISettingsKeyName (const juce::String& processorName)
{
    return getKeyPrefix (processorName) + "-Settings";
}

juce::String PersistedSettings::getProcessorSettingsKeyName (const juce::String& processorName)
{
    return getKeyPrefix (processorName) + "-Processor-Settings";
}

void PersistedSettings::saveUISettings (juce::PropertySet& file, const juce::String& processorName, const PropertyContainer& settings, const std::list<SettingsKey>& keys)
{
    saveSettings (file, getUISettingsKeyName (processorName), uiSettingsTag, settings, keys);
}

void PersistedSettings::loadUISettings (const juce::PropertySet& file, const juce::String& processorName, PropertyContainer& settings, const std::list<SettingsKey>& keys)
{
    loadSettings (file, getUISettingsKeyName (processorName), settings, keys);
}

void PersistedSettings::saveProcessorSettings (juce::PropertySet& file, const juce::String& processorName, const PropertyContainer& settings, const std::list<SettingsKey>& keys)
{
    // Without keys the entry is left as it is; going on would replace it with an empty root
    // element.
    if (keys.empty())
        return;

    saveSettings (file, getProcessorSettingsKeyName (processorName), processorSettingsTag, settings, keys);
}

void PersistedSettings::loadProcessorSettings (const juce::PropertySet& file, const juce::String& processorName, PropertyContainer& settings, const std::list<SettingsKey>& keys)
{
    loadSettings (file, getProcessorSettingsKeyName (processorName), settings, keys);
}

std::unique_ptr<juce::XmlElement> PersistedSettings::createSettingsXml (const juce::String& rootTag, const PropertyContainer& settings, const std::list<SettingsKey>& keys)
{
    // Each key name becomes a tag, so it must be a valid XML name. A property the container lacks
    // gets no element, and loading then leaves that property alone.
    auto root = std::make_unique<juce::XmlElement> (rootTag);

    for (const auto& key : keys)
        if (settings.hasProperty (key.propertyId))
            root->createNewChildElement (Utf8Text::toJuceString (key.name))
                ->setAttribute (settingValueAttribute,
                                Utf8Text::toJuceString (settings.getProperty (key.propertyId).toString()));

    return root;
}

void PersistedSettings::applySettingsXml (const juce::XmlElement& element, PropertyContainer& settings, const std::list<SettingsKey>& keys)
{
    std::map<juce::String, int> idsByName;

    // With two keys of the same name, emplace keeps the first id.
    for (const auto& key : keys)
        idsByName.emplace (Utf8Text::toJuceString (key.name), key.propertyId);

    for (const auto* child : element.getChildIterator())
    {
        const auto entry = idsByName.find (child->getTagName());

        // Unknown elements are skipped, as are properties not yet present: without a current value
        // there is no type to parse the text into. Defaults must therefore be set before loading.
        if (entry == idsByName.end() || ! settings.hasProperty (entry->second))
            continue;

        const int id = entry->second;
        const auto text = child->getStringAttribute (settingValueAttribute).toStdString();
        Variant current = settings.getProperty (id);

        if (! parsesToUsableValue (current, text))
            continue;

        // Reached only after the trial parse succeeded, so this conversion of the same text is not
        // expected to throw.
        current.fromString (text);
        // Storing the same holder again announces it exactly as any other set with notification.
        settings.setProperty (id, current, true);
    }
}

void PersistedSettings::saveSettings (juce::PropertySet& file, const juce::String& keyName, const juce::String& rootTag, const PropertyContainer& settings, const std::list<SettingsKey>& keys)
{
    const auto element = createSettingsXml (rootTag, settings, keys);
    // The set stores the element as text, so the tree can be freed on return.
    file.setValue (keyName, element.get());
}

// When parsing yields no element, every property keeps its value and no listener is told.
void PersistedSettings::loadSettings (const juce::PropertySet& file, const juce::String& keyName, PropertyContainer& settings, const std::list<SettingsKey>& keys)
{
    // Not the set's getXmlValue: that hands the stored text to the framework's parser.
    if (const auto element = SafeXmlReader::parse (file.getValue (keyName), {}))
        applySettingsXml (*element, settings, keys);
}
} // namespace vexo
