#pragma once

#include "engine/core/PropertyContainer.h"

#include <juce_core/juce_core.h>

#include <string>

namespace vexo
{
/**
    Chooses the UI language when an adapter is built, loads its translation table and installs the
    translate hook. All instances of a module share the language and the table.

    The adapter's use: setupLocalization (*propertiesFile, processor->getName(), *processor) once in
    construction, after the properties file is open and processor property 6 (the suite's name) is set;
    storeCurrentLanguage (*propertiesFile) first thing in destruction.

    Translation files: <common application-data folder>/Vexo Digital/<name with ":" as blank>/
    Localization/<name without blanks and ":">_<code>.loc, in the framework's localised-strings format
    with case-sensitive keys.
*/
class LocalizationSetup
{
public:
    LocalizationSetup() = delete;

    /** The properties-file key of the stored language code. */
    static const char* const languageKey;

    /** Id of the suite's name (std::string) in the processor's properties. */
    static constexpr int suiteNamePropertyId = 6;

    /** Translation files above this size are refused as damaged. */
    static constexpr juce::int64 maximumTranslationFileSize = 16 * 1024 * 1024;

    /** The user's first preferred UI language as language and region joined by "-" ("de-AT", "zh-TW"),
        from the POSIX locale variables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); "en" for the C locale or
        when none is set. */
    static juce::String getSystemDisplayLanguage();

    /** The code a display language stands for: its part before the first "-", except that Chinese
        becomes "zh-hant" for Hong Kong, Taiwan and Macao and "zh-hans" elsewhere. */
    static juce::String getDefaultLanguageCode (const juce::String& displayLanguage);

    /** The translation file of name and code; an empty File when either would lead the path out of the
        name's Localization folder (a separator, a parent reference). */
    static juce::File getLocalizationFile (const juce::String& name, const juce::String& code);

    /** The first existing file for the processor's name, the suite's name (processor property 6, when
        held as text), then "Morvane"; an empty File when there is none. */
    static juce::File findLocalizationFile (const juce::String& code, const juce::String& processorName, const PropertyContainer& processorProperties);

    /** Sets the module's UI language from the stored "UI-Language" (else displayLanguage), makes the
        language's translation table the framework's current mappings (none found or unreadable: cleared)
        and installs translateWithLocalisedStrings as the translate hook. */
    static void setupLocalization (const juce::PropertySet& propertiesFile,
                                   const juce::String& processorName,
                                   const PropertyContainer& processorProperties,
                                   const juce::String& displayLanguage = getSystemDisplayLanguage());

    /** Writes the current language's code under "UI-Language". */
    static void storeCurrentLanguage (juce::PropertySet& propertiesFile);

    /** The installed hook: the current mappings' translation of text (UTF-8), or text unchanged. Any thread. */
    static std::string translateWithLocalisedStrings (const std::string& text);

private:
    static void loadTranslations (const juce::File& file);
};
} // namespace vexo
