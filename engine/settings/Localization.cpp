/*
 * Maps language values to codes and names through one table and keeps the current choice in the
 * global properties. Incoming codes pass through getLanguageFromCode, which ends in a language of
 * the table whatever the text. Outgoing ones pass through findDescription, which guards the index.
 * Displayed texts go through the translate hook, while the stored code bypasses it.
 */
#include "engine/settings/Localization.h"

#include "engine/core/GlobalProperties.h"
#include "engine/core/TranslateHook.h"

#include <array>

namespace vexo::localization
{
namespace
{
struct LanguageDescription
{
    const char* code;
    const char* name;
};

// Indexed by the Language value.
constexpr std::array<LanguageDescription, 9> languageTable { {
    { "en", "English" },
    { "de", "German" },
    { "fr", "French" },
    { "es", "Spanish" },
    { "it", "Italian" },
    { "zh-hans", "Simplified Chinese" },
    { "zh-hant", "Traditional Chinese" },
    { "jp", "Japanese" },
    { "nl", "Dutch" },
} };

// An enumeration value can be cast from any integer, so the index is checked on both sides;
// callers must handle null.
const LanguageDescription* findDescription (Language language)
{
    const auto index = static_cast<int> (language);

    if (index < 0 || index >= static_cast<int> (languageTable.size()))
        return nullptr;

    return &languageTable[static_cast<size_t> (index)];
}
} // namespace

std::string getLanguageCode (Language language)
{
    const auto* description = findDescription (language);
    return description != nullptr ? translateText (description->code) : std::string();
}

std::string getStoredLanguageCode (Language language)
{
    const auto* description = findDescription (language);
    return description != nullptr ? std::string (description->code) : std::string();
}

std::string getLanguageName (Language language)
{
    const auto* description = findDescription (language);
    return description != nullptr ? translateText (description->name) : std::string();
}

// "de-AT" is cut to "de" and gives German. Chinese needs the whole code: "zh-TW" would give
// Simplified, which is why LocalizationSetup turns it into "zh-hant" beforehand.
Language getLanguageFromCode (const std::string& code)
{
    const auto prefix = code.substr (0, 2);

    for (const auto language : { English, German, French, Spanish, Italian, Japanese, Dutch })
        if (prefix == languageTable[static_cast<size_t> (language)].code)
            return language;

    if (code == "zh-hant")
        return TraditionalChinese;

    if (prefix == "zh")
        return SimplifiedChinese;

    return English;
}

Language getCurrentLanguage()
{
    return getGlobalProperties().getProperty<Language> (uiLanguagePropertyId, English);
}

std::string getCurrentLanguageCode()
{
    return getLanguageCode (getCurrentLanguage());
}

void setCurrentLanguage (const std::string& code)
{
    // The code is reduced to a Language value first, so an unknown one is stored as English, not
    // as its text.
    getGlobalProperties().setProperty (uiLanguagePropertyId, getLanguageFromCode (code));
}

bool isCjkLanguage (Language language)
{
    return language == SimplifiedChinese || language == TraditionalChinese || language == Japanese;
}
} // namespace vexo::localization
