#include "engine/settings/LocalizationSetup.h"

#include "engine/core/TranslateHook.h"
#include "engine/core/Utf8Text.h"
#include "engine/settings/ApplicationDataFolders.h"
#include "engine/settings/Localization.h"

namespace vexo
{
namespace
{
const char* const lastResortName = "Morvane";

// "de_AT.UTF-8@euro" -> "de-AT"
juce::String localeNameToDisplayLanguage (const juce::String& localeName)
{
    return localeName.upToFirstOccurrenceOf (".", false, false)
        .upToFirstOccurrenceOf ("@", false, false)
        .replaceCharacter ('_', '-');
}

// The framework's text decoding reads past the end of a file that holds only a byte-order mark, and
// its parser of localised strings past the end of text that is not well-formed: the bytes are decoded
// with checks, and a damaged file gives no text.
juce::String readTranslationText (const juce::File& file)
{
    juce::MemoryBlock data;
    juce::String text;

    if (! file.loadFileAsData (data) || ! Utf8Text::decodeFileText (data.getData(), data.getSize(), text))
        return {};

    return text;
}

// Where the framework's parser looks for the closing quote from start on (a backslash escapes a
// quote); the line's length when there is none.
int findCloseQuote (const juce::String& line, int start)
{
    juce::juce_wchar previous = 0;
    auto position = start;

    for (auto p = line.getCharPointer() + start; ! p.isEmpty(); ++position)
    {
        const auto c = p.getAndAdvance();
        if (c == '"' && previous != '\\')
            break;
        previous = c;
    }

    return position;
}

// The framework's parser goes on searching one or two characters beyond the end of a quoted line
// that lacks its closing quote or the quote of its translation, reading whatever memory follows.
// Such lines give no translation anyway, so they are dropped before the text reaches it.
juce::String dropLinesWithoutTranslation (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    juce::StringArray kept;

    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();

        if (trimmed.startsWithChar ('"'))
        {
            const auto length = trimmed.length();
            const auto closeQuote = findCloseQuote (trimmed, 1);

            if (closeQuote > 1 && (closeQuote >= length || findCloseQuote (trimmed, closeQuote + 1) >= length))
                continue;
        }

        kept.add (line);
    }

    return kept.joinIntoString ("\n");
}

bool isUsableFileNamePart (const juce::String& part)
{
    return part.isNotEmpty() && part != "." && part != ".." && ! part.containsChar ('/');
}
} // namespace

const char* const LocalizationSetup::languageKey = "UI-Language";

juce::String LocalizationSetup::getSystemDisplayLanguage()
{
    // The framework asks nl_langinfo here, which yields language names ("German") rather than codes and
    // switches the process locale while it does; the locale variables give the user's choice directly.
    juce::String localeName;

    for (const auto* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        localeName = Utf8Text::readEnvironment (variable);

        if (localeName.isNotEmpty())
            break;
    }

    if (localeName.isEmpty() || localeName == "C" || localeName == "POSIX" || localeName.startsWith ("C."))
        return "en";

    // LANGUAGE lists the preferred message languages in order; it applies whenever a locale is chosen.
    const auto preferred = Utf8Text::readEnvironment ("LANGUAGE").upToFirstOccurrenceOf (":", false, false);

    if (preferred.isNotEmpty())
        localeName = preferred;

    return localeNameToDisplayLanguage (localeName);
}

juce::String LocalizationSetup::getDefaultLanguageCode (const juce::String& displayLanguage)
{
    const auto language = displayLanguage.upToFirstOccurrenceOf ("-", false, false);
    const auto region = displayLanguage.fromFirstOccurrenceOf ("-", false, false);

    if (! language.equalsIgnoreCase ("zh"))
        return language;

    const bool traditional = region.equalsIgnoreCase ("hk") || region.equalsIgnoreCase ("tw") || region.equalsIgnoreCase ("mo");
    return language + (traditional ? "-hant" : "-hans");
}

juce::File LocalizationSetup::getLocalizationFile (const juce::String& name, const juce::String& code)
{
    // The stored code comes from a file the user can edit: it must only ever pick a file in this folder.
    const auto folderName = name.replaceCharacter (':', ' ');
    const auto fileName = name.removeCharacters (" :") + "_" + code + ".loc";

    if (! isUsableFileNamePart (folderName) || ! isUsableFileNamePart (fileName))
        return {};

    return ApplicationDataFolders::getMakerFolder (true).getChildFile (folderName).getChildFile ("Localization").getChildFile (fileName);
}

juce::File LocalizationSetup::findLocalizationFile (const juce::String& code, const juce::String& processorName, const PropertyContainer& processorProperties)
{
    juce::StringArray names { processorName };

    if (processorProperties.isPropertyOfType<std::string> (suiteNamePropertyId))
        names.add (Utf8Text::toJuceString (processorProperties.getProperty (suiteNamePropertyId).get<std::string>()));

    names.add (lastResortName);

    for (const auto& name : names)
    {
        const auto file = getLocalizationFile (name, code);

        if (file != juce::File() && file.existsAsFile())
            return file;
    }

    return {};
}

void LocalizationSetup::setupLocalization (const juce::PropertySet& propertiesFile,
                                           const juce::String& processorName,
                                           const PropertyContainer& processorProperties,
                                           const juce::String& displayLanguage)
{
    const auto code = propertiesFile.containsKey (languageKey) ? propertiesFile.getValue (languageKey)
                                                                : getDefaultLanguageCode (displayLanguage);

    const auto file = findLocalizationFile (code, processorName, processorProperties);
    localization::setCurrentLanguage (code.toStdString());
    loadTranslations (file);
    localization::setTranslateFunction (translateWithLocalisedStrings);
}

void LocalizationSetup::storeCurrentLanguage (juce::PropertySet& propertiesFile)
{
    propertiesFile.setValue (languageKey, juce::String (localization::getStoredLanguageCode (localization::getCurrentLanguage())));
}

std::string LocalizationSetup::translateWithLocalisedStrings (const std::string& text)
{
    // juce::translate reads the current mappings under the framework's lock.
    if (! Utf8Text::isWellFormed (text))
        return text;

    return juce::translate (Utf8Text::toJuceString (text)).toStdString();
}

void LocalizationSetup::loadTranslations (const juce::File& file)
{
    std::unique_ptr<juce::LocalisedStrings> mappings;

    if (file.existsAsFile() && file.getSize() <= maximumTranslationFileSize)
    {
        const auto text = readTranslationText (file);

        if (text.isNotEmpty())
            mappings = std::make_unique<juce::LocalisedStrings> (dropLinesWithoutTranslation (text), false);
    }

    // Takes the framework's lock; the previous mappings are deleted.
    juce::LocalisedStrings::setCurrentMappings (mappings.release());
}
} // namespace vexo
