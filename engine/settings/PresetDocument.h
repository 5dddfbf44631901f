#pragma once

#include "engine/core/SafeXmlReader.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vexo
{
/**
    Reading preset documents, which come from files and the clipboard and so are outside input.

    Documents are read by SafeXmlReader: no document type declarations (so no entity is ever read),
    nothing nested deeper or larger than any preset; files larger than any preset are not read at all.
    Numbers and binary data from a preset are read by checked parsers of our own.
*/
class PresetDocument
{
public:
    PresetDocument() = delete;

    /** The root element of the preset text, or null when it is no acceptable XML. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The root element of the preset file, or null when it cannot be read or parsed. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** The first child whose tag equals tagName, ignoring letter case; null when there is none. */
    static const juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& tagName);

    /** An integer attribute as presets store it: leading white space and a sign allowed, then the
        digits up to the first other character; 0 when there are none. Saturates instead of wrapping. */
    static int parseInteger (const juce::String& text);

    /** A "value" attribute: the decimal number at the start of text (blanks, sign, digits, point,
        exponent), the C locale's way whatever the process's locale; 0 when text starts with no number;
        an infinity of its sign beyond the range of a double, and for "inf". False for "nan" and for a
        number thousands of characters long: the caller then keeps its value. */
    static bool parseNumber (const juce::String& text, double& result);

    /** A "binaryData" attribute ("<byte count>.<encoded bits>", the framework's memory-block text form).
        False, without allocating, when the count is no plain decimal or claims more bytes than the
        text encodes. */
    static bool decodeBinaryData (const juce::String& text, juce::MemoryBlock& result);

    /** The nearest float; values beyond the float range give the largest float of their sign. */
    static float toFloat (double value) noexcept;

    static constexpr juce::int64 maximumFileSize = 16 * 1024 * 1024;
    static constexpr int maximumNestingDepth = 64;

private:
    static SafeXmlReader::Limits readerLimits();
};
} // namespace vexo
