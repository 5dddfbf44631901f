#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vexo
{
/** Bridges the engine's UTF-8 std::strings and framework strings. The framework walks its strings
    without bounds checks, so bytes that are not well-formed UTF-8 must never reach it. */
class Utf8Text
{
public:
    Utf8Text() = delete;

    /** Well-formed UTF-8 without zero bytes. */
    static bool isWellFormed (const std::string& text);

    /** The text as a framework string; malformed text is read byte by byte as Latin-1 instead, so the
        result is always safe to use. */
    static juce::String toJuceString (const std::string& text);
};
} // namespace vexo
