/*
 * Converts unsigned integers to and from byte arrays by shifting values instead of copying memory,
 * so decoding undoes encoding on any machine.
 */
#pragma once

#include <cstddef>
#include <type_traits>

namespace vexo::files
{
/** Byte-order helpers for the stream formats, which are little-endian whatever the machine. */
template <typename UnsignedInt>
void encodeLittleEndian (UnsignedInt value, unsigned char* bytes) noexcept
{
    static_assert (std::is_unsigned_v<UnsignedInt>);
    // 0x01020304 comes out as 04 03 02 01.
    for (std::size_t i = 0; i < sizeof (UnsignedInt); ++i)
        bytes[i] = static_cast<unsigned char> (value >> (8 * i));
}

template <typename UnsignedInt>
UnsignedInt decodeLittleEndian (const unsigned char* bytes) noexcept
{
    static_assert (std::is_unsigned_v<UnsignedInt>);
    UnsignedInt value = 0;
    // The byte is widened before the shift because it would otherwise promote only to int, too
    // narrow for a 64-bit value's upper bytes.
    for (std::size_t i = 0; i < sizeof (UnsignedInt); ++i)
        value = static_cast<UnsignedInt> (value | (static_cast<UnsignedInt> (bytes[i]) << (8 * i)));
    return value;
}
} // namespace vexo::files
