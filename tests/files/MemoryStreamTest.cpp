/*
 * Checks a growable byte stream whose reads and writes share one position. Tests write, move the
 * position back and read, since reading straight after writing would begin at the end. They cover
 * short reads, gaps left by seeking, the byte order of typed values and strings stored behind a
 * four-byte length. Failed typed and string reads have to leave the caller's variable as it was.
 */
#include "engine/files/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vexo::files
{
namespace
{
// Leaves the position at the end of the stream, so a caller that reads on has to set it again.
std::vector<char> readAll (MemoryStream& stream)
{
    stream.setPosition (0);
    std::vector<char> bytes (static_cast<std::size_t> (stream.getSize()));
    stream.read (bytes.data(), static_cast<int> (bytes.size()));
    return bytes;
}

TEST (MemoryStream, EmptyStreamReadsNothing)
{
    MemoryStream stream;
    char buffer[4] = { 1, 2, 3, 4 };
    EXPECT_EQ (stream.getSize(), 0);
    EXPECT_EQ (stream.read (buffer, 4), 0);
    EXPECT_EQ (buffer[0], 1);
}

TEST (MemoryStream, RewritingFromTheStartKeepsTheLongerTail)
{
    MemoryStream stream;
    const char first[] = "0123456789";
    // The count of 10 leaves out the literal's terminating zero.
    stream.write (first, 10);
    stream.setPosition (0);
    stream.write ("abcd", 4);

    EXPECT_EQ (stream.getSize(), 10);
    const auto bytes = readAll (stream);
    EXPECT_EQ (std::string (bytes.begin(), bytes.end()), "abcd456789");
}

TEST (MemoryStream, SeekingPastTheEndAddsZeros)
{
    MemoryStream stream;
    // Seeking alone already grows the stream, before anything is written.
    EXPECT_TRUE (stream.setPosition (100));
    EXPECT_EQ (stream.getSize(), 100);
    EXPECT_EQ (readAll (stream), std::vector<char> (100, 0));

    // A later write past the gap leaves the gap zero too.
    stream.setPosition (150);
    // One byte at position 150 makes the size 151.
    stream.write ("x", 1);
    const auto bytes = readAll (stream);
    ASSERT_EQ (bytes.size(), 151u);
    EXPECT_EQ (bytes[120], 0);
    EXPECT_EQ (bytes[150], 'x');
}

TEST (MemoryStream, ShortReadReturnsWhatRemains)
{
    MemoryStream stream;
    stream.write ("abcdef", 6);
    stream.setPosition (2);
    char buffer[10] = {};
    // Six bytes less the position 2 leave 4, and a short read is reported by its count rather than
    // as an error.
    EXPECT_EQ (stream.read (buffer, 10), 4);
    EXPECT_EQ (std::string (buffer, 4), "cdef");
    EXPECT_EQ (stream.getPosition(), 6);
    EXPECT_EQ (stream.read (buffer, 10), 0);
}

TEST (MemoryStream, NegativePositionIsRefused)
{
    MemoryStream stream;
    stream.write ("abc", 3);
    EXPECT_FALSE (stream.setPosition (-1));
    EXPECT_EQ (stream.getPosition(), 3);
}

TEST (MemoryStream, TypedValuesAreLittleEndian)
{
    MemoryStream stream;
    stream.writeInt32 (0x01020304);
    stream.writeFloat (1.0f);
    stream.writeInt64 (-2);

    const auto bytes = readAll (stream);
    ASSERT_EQ (bytes.size(), 16u);
    EXPECT_EQ (std::vector<char> (bytes.begin(), bytes.begin() + 4), (std::vector<char> { 4, 3, 2, 1 }));
    // 1.0f has the bits 0x3f800000, stored lowest byte first. The cast is needed because 0x80 does
    // not fit a signed char in a braced list.
    EXPECT_EQ (std::vector<char> (bytes.begin() + 4, bytes.begin() + 8),
               (std::vector<char> { 0, 0, static_cast<char> (0x80), 0x3f }));

    stream.setPosition (0);
    std::int32_t i = 0;
    float f = 0;
    std::int64_t l = 0;
    EXPECT_TRUE (stream.readInt32 (i));
    EXPECT_TRUE (stream.readFloat (f));
    EXPECT_TRUE (stream.readInt64 (l));
    EXPECT_EQ (i, 0x01020304);
    EXPECT_EQ (f, 1.0f);
    EXPECT_EQ (l, -2);
}

TEST (MemoryStream, ShortTypedReadKeepsTheVariable)
{
    MemoryStream stream;
    stream.write ("ab", 2);
    stream.setPosition (0);
    std::int32_t value = 42;
    // Two bytes cannot fill an int32, and the two that exist must not end up in part of the
    // variable.
    EXPECT_FALSE (stream.readInt32 (value));
    EXPECT_EQ (value, 42);
}

TEST (MemoryStream, StringRoundTripKeepsZeroBytes)
{
    MemoryStream stream;
    // The explicit length keeps the zero byte and what follows it; without it the text would end
    // after "a".
    const std::string text ("a\0b", 3);
    EXPECT_TRUE (stream.writeString (text));
    EXPECT_TRUE (stream.writeString (""));
    stream.setPosition (0);
    EXPECT_EQ (stream.readString(), text);
    // Four bytes of length and three of text.
    EXPECT_EQ (stream.getPosition(), 7);
    EXPECT_EQ (stream.readString(), "");
}

// Lengths come from outside data (chunks, presets, snapshots): none may make the reader allocate
// more than the data holds or leave the position inside a half-read string.
TEST (MemoryStream, DamagedStringLengthsAreRejected)
{
    struct Case
    {
        const char* name;
        std::vector<char> bytes;
    };
    // The first four bytes are the length, lowest byte first: 10 with two bytes behind it, then
    // 0x7fffffff, then -1. The last case has only two of the four length bytes.
    const std::vector<Case> cases {
        { "length beyond the data", { 10, 0, 0, 0, 'a', 'b' } },
        { "huge length", { -1, -1, -1, 0x7f, 'a' } },
        { "negative length", { -1, -1, -1, -1, 'a' } },
        { "no room for the length", { 3, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MemoryStream stream (c.bytes.data(), c.bytes.size());
        std::string text = "kept";
        EXPECT_FALSE (stream.tryReadString (text));
        EXPECT_EQ (text, "kept");
        // The position returns to where the string began, even where the length itself could be
        // read.
        EXPECT_EQ (stream.getPosition(), 0);
        EXPECT_EQ (stream.readString(), "");
    }
}
} // namespace
} // namespace vexo::files
