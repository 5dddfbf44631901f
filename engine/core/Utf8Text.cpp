/*
 * Checks and converts text at the border between raw bytes and framework strings. Validation of
 * UTF-8 rests on sequenceLength, with which isWellFormed steps through the input; toJuceString,
 * decodeFileText and readEnvironment hand bytes to fromUTF8 only once that check has passed. Files
 * in UTF-16 take a separate path through decodeUtf16, which assembles the code points itself and
 * refuses zero characters and unpaired surrogates too. The functions share no state.
 */
#include "engine/core/Utf8Text.h"

#include <cstdlib>
#include <limits>
#include <vector>

namespace vexo
{
namespace
{
bool isContinuation (unsigned char byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}

// The length of the well-formed sequence at bytes[0], or 0 when there is none (RFC 3629, table 3-7 of
// the Unicode standard): the second byte's range depends on the first, which excludes overlong forms,
// surrogates and code points beyond U+10FFFF.
std::size_t sequenceLength (const unsigned char* bytes, std::size_t available) noexcept
{
    // Read without a length test, so available must be at least 1; the loop condition in
    // isWellFormed guarantees that.
    const auto first = bytes[0];

    if (first >= 0x01 && first <= 0x7f)
        return 1;

    std::size_t length = 0;
    // The second byte's usual range, narrowed below for four lead bytes. For example e0 80 80
    // fails because 0x80 is below 0xa0 (overlong), and ed a0 80, which would be U+D800, fails
    // because 0xa0 is above 0x9f.
    unsigned char low = 0x80, high = 0xbf;

    if (first >= 0xc2 && first <= 0xdf)      length = 2;
    else if (first == 0xe0)                  { length = 3; low = 0xa0; }
    else if (first == 0xed)                  { length = 3; high = 0x9f; }
    else if (first >= 0xe1 && first <= 0xef) length = 3;
    else if (first == 0xf0)                  { length = 4; low = 0x90; }
    else if (first == 0xf4)                  { length = 4; high = 0x8f; }
    else if (first >= 0xf1 && first <= 0xf3) length = 4;
    else                                     return 0; // zero byte, continuation byte, c0, c1, f5 to ff

    // The length is compared first, so bytes[1] is read only when it lies inside the input.
    if (available < length || bytes[1] < low || bytes[1] > high)
        return 0;

    for (std::size_t index = 2; index < length; ++index)
        if (! isContinuation (bytes[index]))
            return 0;

    return length;
}

// Expects the bytes after the byte-order mark. It assigns result only on success, so on failure
// the caller's value stays as it was.
bool decodeUtf16 (const unsigned char* bytes, std::size_t size, bool bigEndian, juce::String& result)
{
    if (size % 2 != 0)
        return false;

    std::vector<juce::juce_wchar> characters;
    characters.reserve (size / 2 + 1);

    auto unitAt = [&] (std::size_t index) -> juce::uint32
    {
        const auto first = bytes[2 * index], second = bytes[2 * index + 1];
        return bigEndian ? (juce::uint32) (first << 8 | second) : (juce::uint32) (second << 8 | first);
    };

    const auto numUnits = size / 2;

    for (std::size_t index = 0; index < numUnits; ++index)
    {
        const auto unit = unitAt (index);

        // A low surrogate is valid only as the second half of a pair, which the branch below
        // consumes; one met here has no partner.
        if (unit == 0 || (unit >= 0xdc00 && unit <= 0xdfff))
            return false;

        if (unit >= 0xd800 && unit <= 0xdbff)
        {
            if (index + 1 >= numUnits)
                return false;

            // Advancing index here keeps the loop from meeting the second half again as a unit of
            // its own.
            const auto low = unitAt (++index);

            if (low < 0xdc00 || low > 0xdfff)
                return false;

            // Each half carries ten bits: d83d de00 gives 0x10000 + (0x3d << 10) + 0x200 =
            // 0x1f600.
            characters.push_back ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
        }
        else
        {
            characters.push_back ((juce::juce_wchar) unit);
        }
    }

    // The string constructor reads up to a zero. Zero units were refused above, so this terminator
    // is the only one and nothing is cut off.
    characters.push_back (0);
    result = juce::String (juce::CharPointer_UTF32 (characters.data()));
    return true;
}
} // namespace

bool Utf8Text::isWellFormed (const char* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);

    for (std::size_t position = 0; position < size;)
    {
        const auto length = sequenceLength (bytes + position, size - position);

        if (length == 0)
            return false;

        position += length;
    }

    return true;
}

bool Utf8Text::isWellFormed (const std::string& text)
{
    return isWellFormed (text.data(), text.size());
}

juce::String Utf8Text::toJuceString (const std::string& text)
{
    if (isWellFormed (text))
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));

    juce::String latin1;
    // A Latin-1 character from 0x80 up takes two bytes in UTF-8, so twice the size is the most
    // that can be needed.
    latin1.preallocateBytes (text.size() * 2);

    // Zero bytes are dropped. The cast to unsigned char keeps a byte such as 0xe9 from turning
    // negative where char is signed.
    for (const auto byte : text)
        if (byte != 0)
            latin1 += static_cast<juce::juce_wchar> (static_cast<unsigned char> (byte));

    return latin1;
}

bool Utf8Text::decodeFileText (const void* data, std::size_t size, juce::String& result)
{
    // Cleared first, so that every early return below leaves result empty.
    result = {};
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (size == 0 || bytes == nullptr)
        return true;

    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe)
        return decodeUtf16 (bytes + 2, size - 2, false, result);

    if (size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff)
        return decodeUtf16 (bytes + 2, size - 2, true, result);

    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    const auto* text = reinterpret_cast<const char*> (bytes);

    // fromUTF8 takes its length as an int, so a larger size has to be refused before the cast.
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()) || ! isWellFormed (text, size))
        return false;

    result = juce::String::fromUTF8 (text, static_cast<int> (size));
    return true;
}

juce::String Utf8Text::readEnvironment (const char* name)
{
    // The framework's converter writes past its buffer on bytes that are not UTF-8.
    const char* value = std::getenv (name);
    return value != nullptr && isWellFormed (value) ? juce::String::fromUTF8 (value) : juce::String();
}
} // namespace vexo
