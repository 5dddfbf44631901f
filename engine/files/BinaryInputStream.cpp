/*
 * Builds typed little-endian reads and length-prefixed string reads on the stream's virtual
 * methods. The number readers share one template, which gathers the bytes, assembles them into an
 * unsigned integer and copies its bits out. String reading takes its length through readInt32 and
 * then the bytes; it rewinds on failure, which the number readers do not.
 */
#include "engine/files/BinaryInputStream.h"

#include "engine/files/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vexo::files
{
namespace
{
/** Reads sizeof (Value) little-endian bytes and takes their bits as the value; the value is
    untouched on a short read. */
template <typename Value>
bool readLittleEndian (BinaryInputStream& stream, Value& value)
{
    using Bits = std::conditional_t<sizeof (Value) == 8, std::uint64_t, std::uint32_t>;
    static_assert (sizeof (Bits) == sizeof (Value));

    unsigned char bytes[sizeof (Bits)];
    if (stream.read (bytes, static_cast<int> (sizeof (bytes))) != static_cast<int> (sizeof (bytes)))
        return false;

    const auto bits = decodeLittleEndian<Bits> (bytes);
    // Copying the bits carries a float over exactly, where a cast would convert the integer's
    // numeric value: the bits 0x3F800000 become 1.0f.
    std::memcpy (&value, &bits, sizeof (value));
    return true;
}
} // namespace

std::int64_t BinaryInputStream::getNumBytesRemaining()
{
    return std::max<std::int64_t> (0, getSize() - getPosition());
}

bool BinaryInputStream::readInt32 (std::int32_t& value) { return readLittleEndian (*this, value); }
bool BinaryInputStream::readUInt32 (std::uint32_t& value) { return readLittleEndian (*this, value); }
bool BinaryInputStream::readInt64 (std::int64_t& value) { return readLittleEndian (*this, value); }
bool BinaryInputStream::readFloat (float& value) { return readLittleEndian (*this, value); }

bool BinaryInputStream::tryReadString (std::string& text)
{
    // Taken before the length is read, so a rewind gives back the four prefix bytes too.
    const auto start = getPosition();
    const auto fail = [this, start]
    {
        setPosition (start);
        return false;
    };

    std::int32_t length = 0;
    if (! readInt32 (length))
        return fail();

    // Check before allocating: a damaged chunk or preset must not ask for gigabytes.
    if (length < 0 || length > getNumBytesRemaining())
        return fail();

    std::string bytes (static_cast<std::size_t> (length), '\0');
    if (read (bytes.data(), length) != length)
        return fail();

    text = std::move (bytes);
    return true;
}

std::string BinaryInputStream::readString()
{
    std::string text;
    // The result can be ignored because a failed read leaves text as it was created, empty.
    tryReadString (text);
    return text;
}
} // namespace vexo::files
