#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vexo
{
/**
    Reading preset documents, which come from files and the clipboard and so are outside input.

    Text is parsed without an input source, so entities that name other files are never read, and a
    document nested deeper than any preset is refused before the parser recurses into it. Files
    larger than any preset are not read at all.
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

    /** The nearest float; values beyond the float range give the largest float of their sign. */
    static float toFloat (double value) noexcept;

    static constexpr juce::int64 maximumFileSize = 16 * 1024 * 1024;
    static constexpr int maximumNestingDepth = 64;
};
} // namespace vexo
