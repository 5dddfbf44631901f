#pragma once

#include "engine/core/Language.h"

#include <string>

/** Language codes and the module's current UI language (property 4 of vexo::globalProperties). The
    translate hook itself lives in engine/core/TranslateHook.h. */
namespace vexo::localization
{
/** "en", "de", "fr", "es", "it", "zh-hans", "zh-hant", "jp" (not the ISO code), "nl", passed through
    translateText; empty for a value outside the enumeration. */
std::string getLanguageCode (Language language);

/** The code as stored in settings: never translated, so a translation table cannot change what is
    written; empty for a value outside the enumeration. */
std::string getStoredLanguageCode (Language language);

/** "English", "German", ... passed through translateText; empty for a value outside the enumeration. */
std::string getLanguageName (Language language);

/** By the code's first two characters (letter case counts); "zh-hant" is Traditional Chinese, any
    other code starting with "zh" Simplified Chinese, anything unknown English. */
Language getLanguageFromCode (const std::string& code);

/** The language in the module-wide properties; English when none or another type is stored. */
Language getCurrentLanguage();

std::string getCurrentLanguageCode();

/** Stores the language of code in the module-wide properties, telling their listeners. */
void setCurrentLanguage (const std::string& code);

/** Simplified Chinese, Traditional Chinese and Japanese, whose texts get larger fonts. */
bool isCjkLanguage (Language language);
} // namespace vexo::localization
