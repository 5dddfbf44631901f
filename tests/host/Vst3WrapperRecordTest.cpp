/*
 * Checks how a serialized ValueTree is found at the end of a plugin state and judged fit for
 * JUCE's reader. Some helpers write records through ValueTree, while nestedRecord writes the
 * format by hand to control depth and item count exactly. framed then builds a whole state: chunk,
 * eight zero bytes, record, size field, marker. The tests try isReadableTree on bare records,
 * locate on framed states, and finally both in sequence on damaged copies.
 */
#include "engine/host/Vst3WrapperRecord.h"

#include "tests/support/DamagedCopies.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace
{
using vexo::Vst3WrapperRecord;

std::string bytesOf (const juce::MemoryOutputStream& stream)
{
    // The explicit length keeps zero bytes, which occur throughout these records.
    return std::string (static_cast<const char*> (stream.getData()), stream.getDataSize());
}

bool isReadable (const std::string& record)
{
    return Vst3WrapperRecord::isReadableTree (record.data(), record.size());
}

/** A tree with every kind of value JUCE writes, and children. */
std::string richRecord()
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", true, nullptr);
    tree.setProperty ("Int", 42, nullptr);
    // The cast applies before the shift, so this is 2^40, too large for the 32-bit case above.
    tree.setProperty ("Int64", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("Double", 0.25, nullptr);
    // The literal is split because a hex escape would otherwise swallow the following "e" as
    // another digit.
    tree.setProperty ("Text", juce::String::fromUTF8 ("Gr\xc3\xb6\xc3\x9f" "e \xe2\x80\x93 1"), nullptr);
    tree.setProperty ("Empty", juce::var(), nullptr);
    tree.setProperty ("List", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    tree.setProperty ("Blob", juce::MemoryBlock ("\x01\x02\x00\x03", 4), nullptr);
    juce::ValueTree child ("Child");
    child.setProperty ("Off", false, nullptr);
    child.appendChild (juce::ValueTree ("Grandchild"), nullptr);
    tree.appendChild (child, nullptr);
    tree.appendChild (juce::ValueTree ("Sibling"), nullptr);

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return bytesOf (stream);
}

/** Trees nested depth levels deep, each with the given number of empty children at the bottom. */
std::string nestedRecord (int depth, int numLeaves = 0)
{
    juce::MemoryOutputStream stream;
    // Each tree is its name, property count and child count, followed directly by its children.
    // nestedRecord (2, 3) writes a 0 1, then a 0 3, then three times b 0 0.
    for (int level = 0; level < depth; ++level)
    {
        stream.writeString ("a");
        stream.writeCompressedInt (0);
        stream.writeCompressedInt (level + 1 < depth ? 1 : numLeaves);
    }
    for (int leaf = 0; leaf < numLeaves; ++leaf)
    {
        stream.writeString ("b");
        stream.writeCompressedInt (0);
        stream.writeCompressedInt (0);
    }
    return bytesOf (stream);
}

// The record comes out somewhat longer than numBytes, because names, counts and type data are
// added to the text.
std::string recordWithText (std::size_t numBytes)
{
    juce::ValueTree tree ("T");
    tree.setProperty ("Text", juce::String::repeatedString ("x", (int) numBytes), nullptr);
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return bytesOf (stream);
}

// The size field is passed separately so that a test can make it disagree with the record.
std::string framed (const std::string& chunk, const std::string& record, juce::uint64 sizeField)
{
    juce::MemoryOutputStream stream;
    stream.write (chunk.data(), chunk.size());
    stream.writeInt64 (0);
    stream.write (record.data(), record.size());
    stream.writeInt64 ((juce::int64) sizeField);
    stream << Vst3WrapperRecord::marker;
    return bytesOf (stream);
}

TEST (Vst3WrapperRecord, ReadsEveryKindOfValueTheWrapperCanWriteAndRefusesEveryCutCopy)
{
    const auto record = richRecord();
    EXPECT_TRUE (isReadable (record));
    // Every proper prefix is tried, including the empty one, so a reader that accepts a tree with
    // its end missing fails here.
    for (std::size_t length = 0; length < record.size(); ++length)
        EXPECT_FALSE (isReadable (record.substr (0, length))) << "cut at " << length;
}

TEST (Vst3WrapperRecord, LimitsDepthItemsAndSize)
{
    const auto depthLimit = Vst3WrapperRecord::maximumDepth;
    const auto itemLimit = Vst3WrapperRecord::maximumItems;
    const auto sizeLimit = Vst3WrapperRecord::maximumRecordSize;
    // The root counts towards neither limit: maximumDepth + 1 nested levels still pass, as does a
    // root with maximumItems children. The text sizes straddle the size limit, 64 bytes leaving
    // room for what surrounds the text.
    const struct
    {
        const char* what;
        std::string record;
        bool readable;
    } cases[] = {
        { "deepest nesting", nestedRecord (depthLimit + 1), true },
        { "one level deeper", nestedRecord (depthLimit + 2), false },
        { "most items", nestedRecord (1, itemLimit), true },
        { "one item more", nestedRecord (1, itemLimit + 1), false },
        { "largest record", recordWithText (sizeLimit - 64), true },
        { "larger record", recordWithText (sizeLimit), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isReadable (c.record), c.readable) << c.what;
}

TEST (Vst3WrapperRecord, LocatesTheRecordOnlyWhereItsFramingHolds)
{
    const std::string chunk = "VEXOZNTL chunk";
    const auto record = richRecord();
    const auto markerSize = std::strlen (Vst3WrapperRecord::marker);

    // With the 14-byte chunk, a size field of chunk plus record puts the record's start at offset
    // 8, where the preceding eight bytes are chunk text and not zeros. One more moves the start to
    // 7, leaving no room for the padding. For a size of 2^64 - 1, adding 8 would wrap round to 7,
    // so a careless sum would look small enough.
    const struct
    {
        const char* what;
        std::string state;
        // Where the framing fails, the whole state counts as chunk; the 31 covers padding, size
        // field and marker.
        std::size_t chunkSize;
        std::size_t recordSize;
    } cases[] = {
        { "as written", framed (chunk, record, record.size()), chunk.size(), record.size() },
        { "empty record", framed (chunk, {}, 0), chunk.size(), 0 },
        { "no chunk", framed ({}, record, record.size()), 0, record.size() },
        { "no marker", chunk + std::string (16, '\0'), chunk.size() + 16, 0 },
        { "size field near 2^64", framed (chunk, record, ~(juce::uint64) 0), chunk.size() + record.size() + 31, 0 },
        { "size field one too large", framed (chunk, record, chunk.size() + record.size() + 1),
          chunk.size() + record.size() + 31, 0 },
        { "padding not zero", framed (chunk, record, chunk.size() + record.size()), chunk.size() + record.size() + 31,
          0 },
        { "marker and size field only", std::string (8, '\0') + Vst3WrapperRecord::marker, 8 + markerSize, 0 },
    };

    for (const auto& c : cases)
    {
        const auto parts = Vst3WrapperRecord::locate (c.state.data(), c.state.size());
        EXPECT_EQ (parts.chunkSize, c.chunkSize) << c.what;
        EXPECT_EQ (parts.recordSize, c.recordSize) << c.what;
        // For an empty record only the sizes are checked, not the pointer.
        if (c.recordSize > 0)
        {
            ASSERT_NE (parts.record, nullptr) << c.what;
            EXPECT_EQ (std::string (parts.record, parts.recordSize), record) << c.what;
        }
    }
}

// Whatever the check lets through, JUCE's reader takes without harm (the sanitizer build watches every read).
TEST (Vst3WrapperRecord, DamagedStatesAreReadWithinBoundsOrLeftOut)
{
    const auto state = framed ("VEXOZNTL chunk", richRecord(), richRecord().size());
    int numReadable = 0;
    for (const auto& copy : vexo::test::damagedCopiesOf (state))
    {
        const auto parts = Vst3WrapperRecord::locate (copy.data(), copy.size());
        // The 8 is the padding between chunk and record, which belongs to neither size.
        ASSERT_LE (parts.chunkSize + (parts.record != nullptr ? 8 + parts.recordSize : 0), copy.size());
        if (parts.recordSize > 0 && Vst3WrapperRecord::isReadableTree (parts.record, parts.recordSize))
        {
            ++numReadable;
            EXPECT_TRUE (juce::ValueTree::readFromData (parts.record, parts.recordSize).isValid());
        }
    }
    // Without this the test would also pass if every copy were refused and the reader never ran.
    EXPECT_GT (numReadable, 0);
}
} // namespace
