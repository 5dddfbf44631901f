#include "engine/host/Vst3WrapperRecord.h"

#include "engine/core/Utf8Text.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace vexo
{
namespace
{
constexpr std::size_t paddingSize = 8; // zero bytes before the record, so older readers stop there
constexpr std::size_t sizeFieldSize = 8;

// The tags juce::var writes in front of each value.
enum ValueTag : unsigned char
{
    intTag = 1,
    boolTrueTag = 2,
    boolFalseTag = 3,
    doubleTag = 4,
    stringTag = 5,
    int64Tag = 6,
    arrayTag = 7,
    binaryTag = 8
};

/** Walks the record exactly as juce::ValueTree::readFromStream and juce::var::readFromStream read it, and
    refuses it where they would read past the data, reserve storage for a count the data cannot hold, recurse
    without end, loop over billions of absent items or decode malformed text. */
class TreeChecker
{
public:
    TreeChecker (const char* data, std::size_t size) noexcept : position (data), end (data + size) {}

    bool checkTree (int depth)
    {
        if (depth > Vst3WrapperRecord::maximumDepth || ! checkText())
            return false;

        int numProperties = 0;
        if (! readCount (numProperties))
            return false;
        for (int i = 0; i < numProperties; ++i)
            if (! checkText() || ! checkValue (depth))
                return false;

        int numChildren = 0;
        if (! readCount (numChildren))
            return false;
        for (int i = 0; i < numChildren; ++i)
            if (! checkTree (depth + 1))
                return false;
        return true;
    }

private:
    std::size_t remaining() const noexcept { return static_cast<std::size_t> (end - position); }

    bool skip (std::size_t numBytes) noexcept
    {
        if (numBytes > remaining())
            return false;
        position += numBytes;
        return true;
    }

    // OutputStream::writeCompressedInt: one byte holding the number of value bytes (top bit: negative), then the
    // magnitude in that many little-endian bytes. JUCE negates the magnitude as an int, so it must fit one.
    bool readCompressedInt (int& value) noexcept
    {
        if (remaining() < 1)
            return false;
        const auto sizeByte = static_cast<unsigned char> (*position++);
        const auto numBytes = static_cast<std::size_t> (sizeByte & 0x7f);
        if (numBytes > 4 || numBytes > remaining())
            return false;

        std::uint32_t magnitude = 0;
        for (std::size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (static_cast<unsigned char> (position[i])) << (8 * i);
        position += numBytes;

        if (magnitude > static_cast<std::uint32_t> (std::numeric_limits<int>::max()))
            return false;
        value = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    // Every item takes at least one byte, so a count beyond the rest of the data is false (and JUCE reserves
    // storage for the children before it reads them).
    bool readCount (int& count) noexcept
    {
        if (! readCompressedInt (count) || count < 0 || static_cast<std::size_t> (count) > remaining())
            return false;
        numItems += count;
        return numItems <= Vst3WrapperRecord::maximumItems;
    }

    bool isWellFormedText (const char* text, std::size_t numBytes) const
    {
        return Utf8Text::isWellFormed (std::string (text, numBytes));
    }

    // A tree type or a property name: non-empty UTF-8 up to a zero byte (JUCE skips the value of an unnamed
    // property without reading it, and loses its place in the data).
    bool checkText()
    {
        const auto* terminator = static_cast<const char*> (std::memchr (position, 0, remaining()));
        if (terminator == nullptr || terminator == position)
            return false;
        if (! isWellFormedText (position, static_cast<std::size_t> (terminator - position)))
            return false;
        position = terminator + 1;
        return true;
    }

    bool checkValue (int depth)
    {
        int numBytes = 0;
        if (! readCompressedInt (numBytes))
            return false;
        if (numBytes <= 0)
            return true; // a void value: nothing more follows
        if (remaining() < 1)
            return false;

        const auto tag = static_cast<unsigned char> (*position++);
        const auto payloadSize = static_cast<std::size_t> (numBytes) - 1;

        switch (tag)
        {
            case intTag:
                return skip (4);
            case int64Tag:
            case doubleTag:
                return skip (8);
            case boolTrueTag:
            case boolFalseTag:
                return true;
            case stringTag:
            {
                if (payloadSize > remaining())
                    return false;
                // The text ends at its first zero byte (the writer stores one at the end).
                const auto* terminator = static_cast<const char*> (std::memchr (position, 0, payloadSize));
                const auto textSize = terminator != nullptr ? static_cast<std::size_t> (terminator - position)
                                                            : payloadSize;
                if (! isWellFormedText (position, textSize))
                    return false;
                return skip (payloadSize);
            }
            case arrayTag:
            {
                if (depth + 1 > Vst3WrapperRecord::maximumDepth)
                    return false;
                int numElements = 0;
                if (! readCount (numElements))
                    return false;
                for (int i = 0; i < numElements; ++i)
                    if (! checkValue (depth + 1))
                        return false;
                return true;
            }
            case binaryTag:
            default: // JUCE skips values of other types by their size
                return skip (payloadSize);
        }
    }

    const char* position;
    const char* const end;
    int numItems = 0;
};
} // namespace

Vst3WrapperRecord::Parts Vst3WrapperRecord::locate (const void* state, std::size_t size) noexcept
{
    Parts parts;
    parts.chunkSize = size;

    const auto markerSize = std::strlen (marker);
    const auto* bytes = static_cast<const char*> (state);
    if (bytes == nullptr || size < markerSize + sizeFieldSize + paddingSize
        || std::memcmp (bytes + size - markerSize, marker, markerSize) != 0)
        return parts;

    std::uint64_t recordSize = 0;
    const auto* sizeField = bytes + size - markerSize - sizeFieldSize;
    for (std::size_t i = 0; i < sizeFieldSize; ++i)
        recordSize |= static_cast<std::uint64_t> (static_cast<unsigned char> (sizeField[i])) << (8 * i);

    // Compared before anything is subtracted from it: a damaged size field must not move the record outside.
    const auto room = size - markerSize - sizeFieldSize - paddingSize;
    if (recordSize > room)
        return parts;

    const auto recordStart = size - markerSize - sizeFieldSize - static_cast<std::size_t> (recordSize);
    const auto paddingStart = recordStart - paddingSize;
    for (std::size_t i = 0; i < paddingSize; ++i)
        if (bytes[paddingStart + i] != 0)
            return parts;

    parts.chunkSize = paddingStart;
    parts.record = bytes + recordStart;
    parts.recordSize = static_cast<std::size_t> (recordSize);
    return parts;
}

bool Vst3WrapperRecord::isReadableTree (const char* record, std::size_t size)
{
    if (record == nullptr || size == 0 || size > maximumRecordSize)
        return false;
    return TreeChecker (record, size).checkTree (0);
}
} // namespace vexo
