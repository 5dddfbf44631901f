#pragma once

#include <cstdint>
#include <string>

namespace vexo::files
{
/** A byte source with a position and a known size. A short read is reported only by its count. */
class BinaryInputStream
{
public:
    virtual ~BinaryInputStream() = default;

    /** Reads up to numBytes bytes into buffer; returns the count read (short at the end of data). */
    virtual int read (void* buffer, int numBytes) = 0;

    virtual bool setPosition (std::int64_t position) = 0;
    virtual std::int64_t getPosition() = 0;
    virtual std::int64_t getSize() = 0;

    /** Bytes between the position and the end of the data; 0 when the position is at or past it. */
    std::int64_t getNumBytesRemaining();

    /** Typed readers of little-endian values. On a short read the variable keeps what it held, the
        position still moves past the bytes that were there, and the result is false. */
    bool readInt32 (std::int32_t& value);
    bool readUInt32 (std::uint32_t& value);
    bool readInt64 (std::int64_t& value);
    bool readFloat (float& value);

    /** Reads an int32 length L and then L bytes into text (zero bytes included).
        The length comes from outside data, so it is trusted only as far as the data goes: a negative
        length, one beyond the bytes remaining, or a stream too short to hold the length itself gives
        false, leaves text unchanged and puts the position back where it was. Nothing is allocated
        before the length has been checked against the data. */
    bool tryReadString (std::string& text);

    /** tryReadString for callers that take a damaged string as an empty one. */
    std::string readString();
};
} // namespace vexo::files
