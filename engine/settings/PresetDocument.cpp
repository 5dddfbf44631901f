#include "engine/settings/PresetDocument.h"

#include "engine/core/Variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexo
{
std::unique_ptr<juce::XmlElement> PresetDocument::parse (const juce::String& text)
{
    return SafeXmlReader::parse (text, readerLimits());
}

std::unique_ptr<juce::XmlElement> PresetDocument::parseFile (const juce::File& file)
{
    return SafeXmlReader::parseFile (file, readerLimits());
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

SafeXmlReader::Limits PresetDocument::readerLimits()
{
    SafeXmlReader::Limits limits;
    limits.maximumDepth = maximumNestingDepth;
    limits.maximumSize = static_cast<std::size_t> (maximumFileSize);
    return limits;
}

bool PresetDocument::parseNumber (const juce::String& text, double& result)
{
    // The decimal prefix: blanks, a sign, digits with at most one point, then an exponent only when
    // digits follow it. Hexadecimal forms are no preset numbers; "nan" and "inf" read as the values
    // they name, as the framework's reader took them.
    const auto utf8 = text.toStdString();
    std::size_t position = 0;
    auto digitsFrom = [&utf8] (std::size_t from)
    {
        auto to = from;
        while (to < utf8.size() && utf8[to] >= '0' && utf8[to] <= '9')
            ++to;
        return to;
    };

    while (position < utf8.size() && (utf8[position] == ' ' || utf8[position] == '\t' || utf8[position] == '\r' || utf8[position] == '\n'))
        ++position;

    const auto start = position;
    const bool negative = position < utf8.size() && utf8[position] == '-';
    if (position < utf8.size() && (utf8[position] == '-' || utf8[position] == '+'))
        ++position;

    auto startsWithWord = [&utf8, position] (const char* word)
    {
        for (std::size_t index = 0; index < 3; ++index)
            if (position + index >= utf8.size() || (utf8[position + index] | 0x20) != word[index])
                return false;
        return true;
    };

    if (startsWithWord ("nan"))
        return false;

    if (startsWithWord ("inf"))
    {
        result = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }

    const auto integerEnd = digitsFrom (position);
    auto end = integerEnd;
    bool anyDigits = integerEnd > position;

    if (end < utf8.size() && utf8[end] == '.')
    {
        const auto fractionEnd = digitsFrom (end + 1);
        anyDigits = anyDigits || fractionEnd > end + 1;
        end = fractionEnd;
    }

    if (! anyDigits)
    {
        result = 0.0;
        return true;
    }

    if (end < utf8.size() && (utf8[end] == 'e' || utf8[end] == 'E'))
    {
        auto exponent = end + 1;
        if (exponent < utf8.size() && (utf8[exponent] == '-' || utf8[exponent] == '+'))
            ++exponent;

        if (const auto exponentEnd = digitsFrom (exponent); exponentEnd > exponent)
            end = exponentEnd;
    }

    // A number of a preset is some twenty characters; thousands of digits are damage, and would only
    // cost time.
    if (end - start > 1000)
        return false;

    // Beyond the range of a double it reads as an infinity of its sign, which the float conversion
    // and the parameter's range then bound.
    bool outOfRange = false;
    result = Variant::parseDouble (utf8.substr (start, end - start), outOfRange);
    return true;
}

bool PresetDocument::decodeBinaryData (const juce::String& text, juce::MemoryBlock& result)
{
    // "<byte count>.<encoded bits>": the count is checked against the bits that follow before any
    // memory is taken for it (the framework's decoder allocates whatever the count says).
    const auto dot = text.indexOfChar ('.');

    if (dot <= 0)
        return false;

    const auto digits = text.substring (0, dot);

    if (! digits.containsOnly ("0123456789") || digits.length() > 12)
        return false;

    const auto claimed = (juce::uint64) digits.getLargeIntValue();
    const auto encoded = text.substring (dot + 1);
    const auto available = ((juce::uint64) encoded.length() * 6 + 7) / 8;

    if (claimed > available || claimed > (juce::uint64) maximumFileSize)
        return false;

    return result.fromBase64Encoding (juce::String ((juce::int64) claimed) + "." + encoded);
}

float PresetDocument::toFloat (double value) noexcept
{
    // The parameter clamps what it gets; here only the conversion of an absurd value must stay defined.
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    return static_cast<float> (std::isnan (value) ? value : std::clamp (value, -largest, largest));
}
} // namespace vexo
