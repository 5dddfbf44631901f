#pragma once

#include "engine/core/PropertyContainer.h"
#include "engine/settings/SettingsFile.h"
#include "engine/settings/SettingsKey.h"

#include <juce_data_structures/juce_data_structures.h>

#include <list>
#include <memory>

namespace vexo
{
/**
    The per-user properties file of a product family and the settings kept in it.

    The file is "<application name>.prop" in the maker's folder of the per-user application-data folder
    (Orbelle.prop for this product). Settings of an editor component or a processor are stored as one
    XML element per owner, under "<processor name>-Settings" (root "UI-SETTINGS") and
    "<processor name>-Processor-Settings" (root "PROCESSOR-SETTINGS"): one child per key, named after
    the key, whose "val" attribute holds the Variant text form of the property's value.

    The adapter's use: createPropertiesFile once in construction; loadProcessorSettings after the
    localisation set-up; loadUISettings before an editor is shown, saveUISettings when it closes;
    saveProcessorSettings in destruction, before the file object is deleted (which writes it).
*/
class PersistedSettings
{
public:
    PersistedSettings() = delete;

    /** The suite name without blanks and ":", followed by the major version when the name does not end
        in a letter or digit ("Orbelle" stays "Orbelle"; "Some Suite:" with version 2 gives "SomeSuite2"). */
    static juce::String getApplicationName (const juce::String& suiteName, int majorVersion);

    static juce::PropertiesFile::Options getPropertiesFileOptions (const juce::String& suiteName, int majorVersion);

    /** Where the file lives: always a direct child of the per-user maker folder. */
    static juce::File getPropertiesFileLocation (const juce::String& suiteName, int majorVersion);

    /** Opens (reads) the file; a missing or damaged one starts empty, and a damaged one is kept
        (see SettingsFile). */
    static std::unique_ptr<SettingsFile> createPropertiesFile (const juce::String& suiteName, int majorVersion);

    /** The processor name with every blank replaced by "-", followed by "-Settings". */
    static juce::String getUISettingsKeyName (const juce::String& processorName);
    /** The processor name with every blank replaced by "-", followed by "-Processor-Settings". */
    static juce::String getProcessorSettingsKeyName (const juce::String& processorName);

    /** Stores the editor component's settings (keys from its getSettingsKeys). */
    static void saveUISettings (juce::PropertySet& file, const juce::String& processorName, const PropertyContainer& settings, const std::list<SettingsKey>& keys);

    /** Applies the stored editor settings, each with notification. */
    static void loadUISettings (const juce::PropertySet& file, const juce::String& processorName, PropertyContainer& settings, const std::list<SettingsKey>& keys);

    /** Stores the processor's settings; with no keys (no settings manager, or one listing none) nothing
        is written. */
    static void saveProcessorSettings (juce::PropertySet& file, const juce::String& processorName, const PropertyContainer& settings, const std::list<SettingsKey>& keys);

    static void loadProcessorSettings (const juce::PropertySet& file, const juce::String& processorName, PropertyContainer& settings, const std::list<SettingsKey>& keys);

    /** The settings element: one child per key whose property the container holds, in key order. */
    static std::unique_ptr<juce::XmlElement> createSettingsXml (const juce::String& rootTag, const PropertyContainer& settings, const std::list<SettingsKey>& keys);

    /** Parses each child whose tag is a key name into the property's current value in place (keeping
        its type) and announces it. Children with other tags, properties the container lacks, and values
        that do not parse or give a non-finite number are skipped, leaving the value as it was. */
    static void applySettingsXml (const juce::XmlElement& element, PropertyContainer& settings, const std::list<SettingsKey>& keys);

private:
    static void saveSettings (juce::PropertySet& file, const juce::String& keyName, const juce::String& rootTag, const PropertyContainer& settings, const std::list<SettingsKey>& keys);
    static void loadSettings (const juce::PropertySet& file, const juce::String& keyName, PropertyContainer& settings, const std::list<SettingsKey>& keys);
};
} // namespace vexo
