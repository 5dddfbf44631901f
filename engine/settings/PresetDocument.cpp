#include "engine/settings/PresetDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vexo
{
namespace
{
    // The element nesting depth of text, counted the way the parser reads it: comments, CDATA,
    // processing instructions and declarations hold no elements, and quoted attribute values may hold
    // any character. Stops counting once limit is passed.
    int measureNestingDepth (const juce::String& text, int limit)
    {
        auto skipPast = [] (juce::String::CharPointerType& p, const char* terminator)
        {
            const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));
            if (found < 0)
                p = p.findTerminatingNull();
            else
                p += found + (int) std::strlen (terminator);
        };

        int depth = 0, deepest = 0;
        auto p = text.getCharPointer();

        while (! p.isEmpty() && deepest <= limit)
        {
            if (*p != '<')
            {
                ++p;
                continue;
            }

            auto rest = p + 1;

            if (rest.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
                skipPast (p, "-->");
            else if (rest.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
                skipPast (p, "]]>");
            else if (*rest == '?')
                skipPast (p, "?>");
            else if (*rest == '!')
            {
                // A declaration, possibly with an internal subset in brackets.
                int brackets = 0;
                for (++p; ! p.isEmpty(); ++p)
                {
                    if (*p == '[') ++brackets;
                    else if (*p == ']') --brackets;
                    else if (*p == '>' && brackets <= 0) { ++p; break; }
                }
            }
            else
            {
                const bool closing = *rest == '/';
                juce::juce_wchar quote = 0, previous = 0;

                for (++p; ! p.isEmpty(); ++p)
                {
                    const auto c = *p;
                    if (quote != 0) { if (c == quote) quote = 0; }
                    else if (c == '"' || c == '\'') quote = c;
                    else if (c == '>') break;
                    previous = c;
                }

                const bool selfClosing = previous == '/';

                if (! p.isEmpty())
                    ++p;

                if (closing)
                    depth = std::max (0, depth - 1);
                else if (! selfClosing)
                    deepest = std::max (deepest, ++depth);
            }
        }

        return deepest;
    }
} // namespace

std::unique_ptr<juce::XmlElement> PresetDocument::parse (const juce::String& text)
{
    if (text.isEmpty() || measureNestingDepth (text, maximumNestingDepth) > maximumNestingDepth)
        return nullptr;

    // Built from text, not from a file: the parser then has no source to fetch external entities from.
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> PresetDocument::parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maximumFileSize)
        return nullptr;

    return parse (file.loadFileAsString());
}

const juce::XmlElement* PresetDocument::findChild (const juce::XmlElement& parent, const juce::String& tagName)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tagName))
            return child;

    return nullptr;
}

int PresetDocument::parseInteger (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    const juce::int64 bound = negative ? -(juce::int64) std::numeric_limits<int>::min()
                                       : (juce::int64) std::numeric_limits<int>::max();
    juce::int64 magnitude = 0;

    for (; p.isDigit(); ++p)
        magnitude = std::min (bound, magnitude * 10 + (*p - '0'));

    return static_cast<int> (negative ? -magnitude : magnitude);
}

float PresetDocument::toFloat (double value) noexcept
{
    // The parameter clamps what it gets; here only the conversion of an absurd value must stay defined.
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    return static_cast<float> (std::isnan (value) ? value : std::clamp (value, -largest, largest));
}
} // namespace vexo
