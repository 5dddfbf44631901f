/*
 * Checks the HostStateChunk helpers: the packing of version texts and four-letter codes, the time
 * guard after a restore, and the preset name that can follow a saved state. The name tests write a
 * field into a memory stream, rewind it and read it back. They judge the result by the returned
 * NameField together with the name string and, in places, the stream position.
 */
#include "engine/files/MemoryStream.h"
#include "engine/host/HostStateChunk.h"

#include <gtest/gtest.h>

namespace
{
using vexo::HostStateChunk;
using NameField = HostStateChunk::NameField;

TEST (HostStateChunk, PacksVersionTexts)
{
    // Each version part takes one byte, the major part highest: 1.0.59 gives 0x01, 0x00, 0x3B.
    // Missing, empty or non-numeric parts count as 0, so "1..7" keeps its 7 in the lowest byte.
    EXPECT_EQ (HostStateChunk::packVersion ("1.0.59"), 0x1003B);
    EXPECT_EQ (HostStateChunk::packVersion ("2.3"), 0x20300);
    EXPECT_EQ (HostStateChunk::packVersion ("1..7"), 0x10007);
    EXPECT_EQ (HostStateChunk::packVersion ("beta"), 0);
    EXPECT_EQ (HostStateChunk::packVersion (""), 0);

    EXPECT_EQ (HostStateChunk::readMajorVersion ("1.0.59"), 1);
    EXPECT_EQ (HostStateChunk::readMajorVersion ("7"), 7);
    EXPECT_EQ (HostStateChunk::readMajorVersion ("v2.1"), 0);

    EXPECT_EQ (HostStateChunk::makerCode, HostStateChunk::makeCode ("VEXO"));
    // The first letter lands in the highest byte: 'Z' is 0x5A.
    EXPECT_EQ (HostStateChunk::makeCode ("ZNTL"), 0x5A4E544C);
}

TEST (HostStateChunk, GuardsProgramChangesFor200MillisecondsAfterARestore)
{
    EXPECT_TRUE (HostStateChunk::isWithinProgramChangeGuard (1000, 1000));
    EXPECT_TRUE (HostStateChunk::isWithinProgramChangeGuard (1150, 1000));
    EXPECT_TRUE (HostStateChunk::isWithinProgramChangeGuard (1199, 1000));
    // The end of the guard is exclusive: 199 ms after the restore is inside, 200 ms is outside.
    EXPECT_FALSE (HostStateChunk::isWithinProgramChangeGuard (1200, 1000));
    EXPECT_FALSE (HostStateChunk::isWithinProgramChangeGuard (1250, 1000));
    // The millisecond counter wraps after 49 days.
    EXPECT_TRUE (HostStateChunk::isWithinProgramChangeGuard (50, 0xFFFFFFF0u));
    // Elapsed time is taken modulo 2^32, so this is 300 + 16 = 316 ms, while the call above sees
    // 50 + 16 = 66 ms.
    EXPECT_FALSE (HostStateChunk::isWithinProgramChangeGuard (300, 0xFFFFFFF0u));
}

class PresetNameField : public ::testing::Test
{
protected:
    vexo::files::MemoryStream stream;

    void writeId (const std::uint32_t (&id)[2])
    {
        stream.writeUInt32 (id[0]);
        stream.writeUInt32 (id[1]);
    }

    NameField readBack (juce::String& name)
    {
        // Writing leaves the position at the end of the data, so it must go back before reading.
        stream.setPosition (0);
        return HostStateChunk::readPresetName (stream, name);
    }
};

TEST_F (PresetNameField, ReadsTheCurrentFormAsUtf8)
{
    writeId (HostStateChunk::stateFormatId);
    // The literal is split because the 'b' and 'e' of "ber" would otherwise be read as more hex
    // digits of the escape.
    stream.writeString (juce::String (juce::CharPointer_UTF8 ("Sanft \xc3\xbc" "ber")).toStdString());
    juce::String name ("old");
    EXPECT_EQ (readBack (name), NameField::current);
    EXPECT_EQ (name, juce::String (juce::CharPointer_UTF8 ("Sanft \xc3\xbc" "ber")));
}

TEST_F (PresetNameField, ReadsAnEmptyName)
{
    writeId (HostStateChunk::stateFormatId);
    stream.writeInt32 (0);
    juce::String name ("old");
    // A length of zero is a valid name that replaces the old one, unlike an absent field, which
    // leaves it.
    EXPECT_EQ (readBack (name), NameField::current);
    EXPECT_TRUE (name.isEmpty());
}

TEST_F (PresetNameField, ReadsLegacyLatin1NamesUpToTheZeroByte)
{
    writeId (HostStateChunk::legacyStateFormatId);
    const unsigned char legacy[] = { 'B', 0xE4, 's', 's', 0, 'X', 'Y' };
    stream.write (legacy, sizeof (legacy));
    juce::String name;
    EXPECT_EQ (readBack (name), NameField::legacy);
    EXPECT_EQ (name, juce::String (juce::CharPointer_UTF8 ("B\xc3\xa4ss")));
    // The id takes 8 bytes, then four letters and the zero byte are consumed; 'X' and 'Y' stay
    // unread.
    EXPECT_EQ (stream.getPosition(), 8 + 5);
}

TEST_F (PresetNameField, LegacyNameWithoutTerminatorEndsWithTheData)
{
    writeId (HostStateChunk::legacyStateFormatId);
    stream.write ("Bright", 6);
    juce::String name;
    EXPECT_EQ (readBack (name), NameField::legacy);
    EXPECT_EQ (name, "Bright");
}

TEST_F (PresetNameField, LeavesNameAndPositionForUnknownOrDamagedFields)
{
    juce::String name ("kept");
    EXPECT_EQ (readBack (name), NameField::absent); // nothing after the state

    stream.writeInt32 (0x045DD0AF); // something else follows the state
    stream.writeInt32 (0x12345678);
    stream.writeInt32 (3);
    EXPECT_EQ (readBack (name), NameField::absent);
    // An unknown id is not consumed: the position returns to where the field was expected.
    EXPECT_EQ (stream.getPosition(), 0);

    vexo::files::MemoryStream damaged;
    damaged.writeUInt32 (HostStateChunk::stateFormatId[0]);
    damaged.writeUInt32 (HostStateChunk::stateFormatId[1]);
    damaged.writeInt32 (1000000); // longer than the data
    damaged.write ("ab", 2);
    damaged.setPosition (0);
    EXPECT_EQ (HostStateChunk::readPresetName (damaged, name), NameField::absent);
    // The same string went through the earlier calls too, so this also shows that none of them
    // touched it.
    EXPECT_EQ (name, "kept");

    vexo::files::MemoryStream shortId;
    // Only four of the eight id bytes are there.
    shortId.writeUInt32 (HostStateChunk::stateFormatId[0]);
    shortId.setPosition (0);
    EXPECT_EQ (HostStateChunk::readPresetName (shortId, name), NameField::absent);
    EXPECT_EQ (name, "kept");
}
} // namespace
