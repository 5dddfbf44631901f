/*
 * Converts identifiers between text and four binary fields. Parsing first collects 32 digit values
 * and only then assembles the fields, so dash positions do not matter. Formatting writes
 * lower-case digits with fixed group widths, and its output parses back to an equal identifier.
 */
#include "engine/audio/Uuid.h"

#include <stdexcept>

namespace vexo
{
namespace
{
constexpr std::size_t numDigits = 32;

// Returns -1 for a character that is no hex digit; both letter cases give the same value.
int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** The value of count hex digits starting at first. */
std::uint32_t parseGroup (const std::array<int, numDigits>& nibbles, std::size_t first, std::size_t count) noexcept
{
    // Most significant digit first: 1 then a gives 1 * 16 + 10 = 26. Eight digits fill the 32
    // bits.
    std::uint32_t value = 0;
    for (std::size_t i = first; i < first + count; ++i)
        value = (value << 4) | static_cast<std::uint32_t> (nibbles[i]);
    return value;
}

// Leading zeros are kept: 10 written with two digits becomes "0a".
void appendHex (std::string& text, std::uint32_t value, int numHexDigits)
{
    static constexpr char digits[] = "0123456789abcdef";
    for (int shift = 4 * (numHexDigits - 1); shift >= 0; shift -= 4)
        text += digits[(value >> shift) & 0xfu];
}
} // namespace

Uuid::Uuid (const std::string& text)
{
    // Every character counts except dashes, so a digit group with a stray character is rejected
    // rather than read up to that character and taken as a different identifier.
    std::array<int, numDigits> nibbles {};
    std::size_t count = 0;
    for (const char c : text)
    {
        // Reading ends at the 32nd digit, so later characters are neither checked nor stored.
        if (count == numDigits)
            break;
        if (c == '-')
            continue;

        const auto nibble = hexValue (c);
        if (nibble < 0)
            throw std::invalid_argument ("Uuid: not a hexadecimal digit in \"" + text + "\"");
        nibbles[count++] = nibble;
    }

    if (count < numDigits)
        throw std::out_of_range ("Uuid: fewer than 32 hexadecimal digits in \"" + text + "\"");

    data1 = parseGroup (nibbles, 0, 8);
    data2 = static_cast<std::uint16_t> (parseGroup (nibbles, 8, 4));
    data3 = static_cast<std::uint16_t> (parseGroup (nibbles, 12, 4));
    // Each byte takes two digits, starting at digit 16 after the 8 + 4 + 4 before it.
    for (std::size_t i = 0; i < data4.size(); ++i)
        data4[i] = static_cast<std::uint8_t> (parseGroup (nibbles, 16 + 2 * i, 2));
}

std::string Uuid::toString() const
{
    std::string text;
    // Room for 32 digits and three dashes; the last group has no dash inside it.
    text.reserve (35);
    appendHex (text, data1, 8);
    text += '-';
    appendHex (text, data2, 4);
    text += '-';
    appendHex (text, data3, 4);
    text += '-';
    for (const auto byte : data4)
        appendHex (text, byte, 2);
    return text;
}

bool Uuid::operator== (const Uuid& other) const noexcept
{
    return data1 == other.data1 && data2 == other.data2 && data3 == other.data3 && data4 == other.data4;
}
} // namespace vexo
