#pragma once

#include <cstdint>
#include <string>

namespace vexo::files
{
/** A byte sink with a position. Binary formats (processor state, host chunk, snapshots) are written
    through it as raw little-endian values and 32-bit-length-prefixed byte strings. */
class BinaryOutputStream
{
public:
    virtual ~BinaryOutputStream() = default;

    /** Writes numBytes bytes from data; returns the count written. */
    virtual int write (const void* data, int numBytes) = 0;

    virtual void flush() {}

    virtual bool setPosition (std::int64_t position) = 0;
    virtual std::int64_t getPosition() = 0;

    /** Typed writers: each value goes out as its little-endian bytes; true when all were written. */
    bool writeInt32 (std::int32_t value);
    bool writeUInt32 (std::uint32_t value);
    bool writeInt64 (std::int64_t value);
    bool writeFloat (float value);

    /** An int32 byte count, then the bytes as they are (no terminator). False for a text whose
        length does not fit the prefix, which is then not written at all. */
    bool writeString (const std::string& text);
};
} // namespace vexo::files
