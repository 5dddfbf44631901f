#pragma once

#include "engine/files/InputStream.h"
#include "engine/files/OutputStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo::files
{
/** A growable in-memory byte buffer that is both an output and an input stream, with one position
    shared by reading and writing. The size is the highest position any write or seek reached;
    every byte of the buffer past the size is zero. Used by one thread at a time. */
class MemoryStream : public OutputStream, public InputStream
{
public:
    MemoryStream() = default;

    /** A stream holding a copy of the given bytes, positioned at 0 ready to be read. */
    MemoryStream (const void* data, std::size_t numBytes);

    /** Copies at the position, growing the buffer as needed; returns numBytes (0 for a negative count). */
    int write (const void* data, int numBytes) override;

    /** Copies what lies between the position and the size, at most numBytes. */
    int read (void* buffer, int numBytes) override;

    /** Seeking past the size extends the data with zero bytes up to the new position.
        False, and nothing changes, for a negative position. */
    bool setPosition (std::int64_t position) override;

    std::int64_t getPosition() noexcept override { return position; }
    std::int64_t getSize() noexcept override { return size; }

    /** The first getSize() bytes are the stream's content. */
    const char* getData() const noexcept { return buffer.data(); }

private:
    void resizeBuffer (std::int64_t newLength);

    std::int32_t growthMargin = 1024;
    std::vector<char> buffer;
    std::int64_t position = 0;
    std::int64_t size = 0;
};
} // namespace vexo::files
