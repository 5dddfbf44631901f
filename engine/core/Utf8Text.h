#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace vexo
{
/** Bridges the engine's UTF-8 std::strings and framework strings, and decodes text files. The framework
    walks its strings without bounds checks, so bytes that are not well-formed UTF-8 must never reach it. */
class Utf8Text
{
public:
    Utf8Text() = delete;

    /** Well-formed UTF-8 without zero bytes: no overlong forms, surrogates, code points beyond U+10FFFF
        or sequences cut short. */
    static bool isWellFormed (const std::string& text);
    static bool isWellFormed (const char* data, std::size_t size);

    /** The text as a framework string; malformed text is read byte by byte as Latin-1 instead, so the
        result is always safe to use. */
    static juce::String toJuceString (const std::string& text);

    /** Decodes the contents of a text file: UTF-8 with or without its byte-order mark, or UTF-16 with
        its byte-order mark (either byte order). False, with result empty, when the bytes are not
        well-formed in their encoding or hold a zero character. A file of only a byte-order mark is
        the empty text. */
    static bool decodeFileText (const void* data, std::size_t size, juce::String& result);

    /** An environment variable's value; empty when unset or not well-formed UTF-8 (such a value counts as
        unset: a path the framework cannot spell would name another folder anyway). */
    static juce::String readEnvironment (const char* name);
};
} // namespace vexo
