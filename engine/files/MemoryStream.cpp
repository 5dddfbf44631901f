/*
 * Keeps the stream's bytes in a vector whose length may run ahead of the logical size. Writing and
 * seeking past the end lengthen it with spare zeros, while reads stop at the size. Since both
 * directions move the same position, written data is read back only after seeking to it.
 */
#include "engine/files/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace vexo::files
{
MemoryStream::MemoryStream (const void* data, std::size_t numBytes)
{
    if (data != nullptr && numBytes > 0)
    {
        const auto* bytes = static_cast<const char*> (data);
        buffer.assign (bytes, bytes + numBytes);
        size = static_cast<std::int64_t> (numBytes);
    }
}

int MemoryStream::write (const void* data, int numBytes)
{
    if (data == nullptr || numBytes <= 0)
        return 0;

    const auto end = position + numBytes;
    // The margin spares later small writes a resize: 4 bytes into an empty stream make the buffer
    // 1028 long, so the next 1024 fit.
    if (end > static_cast<std::int64_t> (buffer.size()))
        resizeBuffer (end + growthMargin);

    std::memcpy (buffer.data() + position, data, static_cast<std::size_t> (numBytes));
    position = end;
    size = std::max (size, position);
    return numBytes;
}

int MemoryStream::read (void* destination, int numBytes)
{
    if (destination == nullptr || numBytes <= 0 || position >= size)
        return 0;

    const auto count = static_cast<int> (std::min<std::int64_t> (numBytes, size - position));
    std::memcpy (destination, buffer.data() + position, static_cast<std::size_t> (count));
    position += count;
    return count;
}

bool MemoryStream::setPosition (std::int64_t newPosition)
{
    // Leaving room for the margin keeps the resize below within what the vector can hold.
    if (newPosition < 0 || static_cast<std::uint64_t> (newPosition) > buffer.max_size() - static_cast<std::size_t> (growthMargin))
        return false;

    if (newPosition > size)
    {
        // The gap between the old end and the new position reads back as zeros: the buffer past
        // the size is kept zero, and resizing only adds zero bytes.
        resizeBuffer (newPosition + growthMargin);
        size = newPosition;
    }

    position = newPosition;
    return true;
}

// Callers only lengthen the buffer: it is at most size plus the margin long, so a seek past size
// asks for more. Growth may move the bytes, which invalidates pointers from getData().
void MemoryStream::resizeBuffer (std::int64_t newLength)
{
    buffer.resize (static_cast<std::size_t> (newLength), 0);
}
} // namespace vexo::files
