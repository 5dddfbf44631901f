#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vexo
{
/**
    Reads XML documents that come from outside (preset files, pasted text, the properties file) into a
    juce::XmlElement tree, through expat instead of the framework's own parser, which reads past its
    input on malformed text, recurses once per nesting level and can loop forever on processing
    instructions.

    What is refused, with nothing of it read: text that is not well-formed XML or not valid in its
    encoding, documents larger or nested deeper than the limits, a document type declaration (so no
    entity is ever declared, expanded or fetched), processing instructions, and elements with more
    attributes than the limit. Comments are skipped; character data and CDATA sections become text
    elements unless they are only white space, as the framework's parser keeps them.
*/
class SafeXmlReader
{
public:
    SafeXmlReader() = delete;

    struct Limits
    {
        /** Elements nested inside each other, the root counting as 1. */
        int maximumDepth = 64;
        /** Bytes of the document (UTF-8 for text). */
        std::size_t maximumSize = 16 * 1024 * 1024;
        /** Attributes of one element; the framework's element looks up each new attribute by walking its
            list, so a long list costs quadratic time. */
        int maximumAttributesPerElement = 64;
    };

    /** The root element of text, or null when it is refused. The text is read as the Unicode it holds;
        an encoding named in its declaration is ignored. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits);

    /** The root element of the raw bytes of a document (UTF-8, UTF-16 with a byte-order mark, or the
        encoding its declaration names among UTF-8, UTF-16, ISO-8859-1 and US-ASCII), or null. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, std::size_t size, const Limits& limits);

    /** The root element of the file's contents, or null when it is missing, unreadable, larger than the
        limit or refused. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits);
};
} // namespace vexo
