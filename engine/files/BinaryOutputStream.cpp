/*
 * Turns numbers and strings into bytes for the virtual write. A number is copied bit for bit into
 * an unsigned integer of its size, encoded low byte first and handed over in one call, which
 * succeeds only if the whole count is taken. Strings send their length through writeInt32 before
 * their bytes.
 */
#include "engine/files/BinaryOutputStream.h"

#include "engine/files/LittleEndian.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace vexo::files
{
namespace
{
/** Writes the bits of value as sizeof (Value) little-endian bytes. */
template <typename Value>
bool writeLittleEndian (BinaryOutputStream& stream, Value value)
{
    using Bits = std::conditional_t<sizeof (Value) == 8, std::uint64_t, std::uint32_t>;
    static_assert (sizeof (Bits) == sizeof (Value));

    Bits bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    unsigned char bytes[sizeof (Bits)];
    encodeLittleEndian (bits, bytes);
    return stream.write (bytes, static_cast<int> (sizeof (bytes))) == static_cast<int> (sizeof (bytes));
}
} // namespace

bool BinaryOutputStream::writeInt32 (std::int32_t value) { return writeLittleEndian (*this, value); }
bool BinaryOutputStream::writeUInt32 (std::uint32_t value) { return writeLittleEndian (*this, value); }
bool BinaryOutputStream::writeInt64 (std::int64_t value) { return writeLittleEndian (*this, value); }
bool BinaryOutputStream::writeFloat (float value) { return writeLittleEndian (*this, value); }

bool BinaryOutputStream::writeString (const std::string& text)
{
    if (text.size() > static_cast<std::size_t> (std::numeric_limits<std::int32_t>::max()))
        return false;

    // The check above makes this narrowing lossless. An empty text still writes its four-byte
    // length, 0, and then succeeds when write returns 0.
    const auto length = static_cast<int> (text.size());
    if (! writeInt32 (length))
        return false;

    return write (text.data(), length) == length;
}
} // namespace vexo::files
