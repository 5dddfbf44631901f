#pragma once

#include <functional>
#include <string>

namespace vexo::localization
{
/** A function from UTF-8 text to its translation in UTF-8. */
using TranslateFunction = std::function<std::string (const std::string&)>;

/** The installed hook's translation of text, or text unchanged while no hook is installed.
    Safe on any thread, also while another thread replaces the hook. */
std::string translateText (const std::string& text);

/** Replaces the module-wide hook; an empty function uninstalls it. A call of translateText that
    is running on another thread finishes with the hook it started with, which is destroyed when
    that call ends. */
void setTranslateFunction (TranslateFunction function);
} // namespace vexo::localization
