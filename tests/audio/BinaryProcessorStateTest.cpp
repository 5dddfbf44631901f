/*
 * Checks the binary form in which a processor saves and reloads its parameter values and custom
 * data. stateOf writes a processor into a fresh memory stream; the tests then either look at
 * single fields through int32At and floatAt, or pass that stream, a shortened copy or a damaged
 * one to readState of another processor. Two rules run through the tests: a refused read leaves
 * values, listeners and stream position as they were, and an accepted read stops right after the
 * last byte it used.
 */
#include "engine/files/MemoryStream.h"
#include "tests/settings/TestProcessors.h"
#include "tests/support/DamagedCopies.h"

#include <gtest/gtest.h>

#include <cstring>

using vexo::files::MemoryStream;
using vexo::test::CustomDataProcessor;
using vexo::test::changedValues;
using vexo::test::NineParameterProcessor;
using vexo::test::ProcessorEvents;

namespace
{
// Writing leaves the position at the end, so the stream is rewound before it is handed out and
// readState can start at once. A failed write is only recorded with EXPECT_TRUE, because the
// ASSERT macros return without a value and cannot be used in a function that returns one.
std::shared_ptr<MemoryStream> stateOf (vexo::audio::BaseAudioProcessor& processor)
{
    auto stream = std::make_shared<MemoryStream>();
    EXPECT_TRUE (processor.writeState (stream));
    stream->setPosition (0);
    return stream;
}

// Takes the first numBytes of the source, which must not exceed its size. The result is a new
// stream with its own position, so reading it does not move the source.
std::shared_ptr<MemoryStream> copyOf (const MemoryStream& source, std::int64_t numBytes)
{
    return std::make_shared<MemoryStream> (source.getData(), static_cast<std::size_t> (numBytes));
}

std::int32_t int32At (const MemoryStream& stream, std::size_t offset)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (stream.getData()) + offset;
    // The bytes are put together lowest first, whatever the byte order of the host. The top byte
    // is made unsigned before the shift, because a byte of 0x80 or more shifted by 24 does not fit
    // a signed int.
    return static_cast<std::int32_t> (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<unsigned> (bytes[3]) << 24);
}

float floatAt (const MemoryStream& stream, std::size_t offset)
{
    const auto bits = static_cast<std::uint32_t> (int32At (stream, offset));
    float value;
    // Copying the bits avoids reading an integer through a float pointer, which the aliasing rules
    // forbid.
    std::memcpy (&value, &bits, sizeof value);
    return value;
}
} // namespace

TEST (BinaryProcessorState, NineParametersGiveCountThenIndexValuePairsInSeventySixBytes)
{
    NineParameterProcessor processor;
    processor.setValues (changedValues);
    const auto state = stateOf (processor);

    // 4 bytes of count plus 9 pairs of 8 bytes make 76. The size is asserted because the reads
    // below would otherwise run past the data.
    ASSERT_EQ (state->getSize(), 76);
    EXPECT_EQ (int32At (*state, 0), 9);
    for (std::size_t i = 0; i < 9; ++i)
    {
        // Pair i has its index at 4 + 8 * i and its value four bytes later. The last pair, i = 8,
        // has them at 68 and 72 and so ends at 76.
        EXPECT_EQ (int32At (*state, 4 + 8 * i), static_cast<std::int32_t> (i));
        EXPECT_EQ (floatAt (*state, 8 + 8 * i), changedValues[i]) << "parameter " << i;
    }
}

TEST (BinaryProcessorState, RestoresQuietlyThenTellsListenersOnce)
{
    NineParameterProcessor source, target;
    source.setValues (changedValues);
    ProcessorEvents events;
    target.addListener (&events);

    EXPECT_TRUE (target.readState (stateOf (source)));
    EXPECT_EQ (target.values(), changedValues);
    // A restore does not report its parameters one by one; listeners get a single restore event
    // for the whole state.
    EXPECT_EQ (events.valueChanges, 0);
    EXPECT_EQ (events.restores, 1);

    // Also when nothing changed.
    EXPECT_TRUE (target.readState (stateOf (source)));
    EXPECT_EQ (events.restores, 2);
    // The events object is declared after the target and is destroyed before it, so it has to be
    // unregistered while it still exists.
    target.removeListener (&events);
}

TEST (BinaryProcessorState, PairsMayBeFewerUnorderedOrForeignAndLeaveTheRestAlone)
{
    NineParameterProcessor processor;
    MemoryStream stream;
    stream.writeInt32 (3);
    // Index 5 comes before index 0, and 99 belongs to none of the nine parameters. The foreign
    // pair is skipped without making the read fail.
    for (auto [index, value] : { std::pair { 5, 20.0f }, std::pair { 99, 1.0f }, std::pair { 0, 12.0f } })
    {
        stream.writeInt32 (index);
        stream.writeFloat (value);
    }
    stream.writeInt32 (0x12345678); // the caller's own field follows the state
    auto input = copyOf (stream, stream.getSize());

    auto expected = processor.defaults();
    expected[5] = 20.0f;
    expected[0] = 12.0f;

    EXPECT_TRUE (processor.readState (input));
    EXPECT_EQ (processor.values(), expected);
    // The count and three pairs take 28 bytes. The read has to stop there, so that the caller
    // finds its own field next.
    EXPECT_EQ (input->getPosition(), 4 + 3 * 8);
}

TEST (BinaryProcessorState, StoredValuesOutsideTheRangeComeBackClamped)
{
    NineParameterProcessor source, target;
    source.setValues (changedValues);
    auto state = stateOf (source);
    // Bytes 0 to 3 hold the count and 4 to 7 the first index, so offset 8 is the value of
    // parameter 0. Only that value is overwritten; the structure stays valid.
    state->setPosition (8);
    state->writeFloat (1.0e30f); // input gain, range -30 ... 30
    state->setPosition (0);

    EXPECT_TRUE (target.readState (state));
    EXPECT_EQ (target.getParameterValue (0), 30.0f);
}

TEST (BinaryProcessorState, AStateCutShortChangesNothingAndKeepsThePosition)
{
    NineParameterProcessor source;
    source.setValues (changedValues);
    const auto whole = stateOf (source);

    // Lengths 0 to 75 cover cuts inside the count, inside a pair and between two pairs.
    for (std::int64_t length = 0; length < whole->getSize(); ++length)
    {
        SCOPED_TRACE (length);
        NineParameterProcessor target;
        ProcessorEvents events;
        target.addListener (&events);
        auto cut = copyOf (*whole, length);

        EXPECT_FALSE (target.readState (cut));
        // With 12 bytes the first pair is complete, yet even that one must not be applied. The
        // reader has to know that all the announced pairs are there before it sets a value.
        EXPECT_EQ (target.values(), target.defaults());
        EXPECT_EQ (events.restores, 0);
        EXPECT_EQ (cut->getPosition(), 0);
        target.removeListener (&events);
    }
}

TEST (BinaryProcessorState, ACountBeyondTheDataIsRefused)
{
    MemoryStream stream;
    // The largest signed count, followed by just one pair. Times 8 it would wrap to -8 in 32-bit
    // arithmetic, so a size check done that way would let it pass.
    stream.writeInt32 (0x7fffffff);
    stream.writeInt32 (0);
    stream.writeFloat (5.0f);
    NineParameterProcessor target;

    EXPECT_FALSE (target.readState (copyOf (stream, stream.getSize())));
    EXPECT_EQ (target.values(), target.defaults());
}

TEST (BinaryProcessorState, CustomDataFollowsTheMarkerAndComesBack)
{
    CustomDataProcessor source;
    source.setValues (changedValues);
    // The data holds a zero byte, so its length is given explicitly; built from the bare literal,
    // the string would end after one byte.
    source.stored = { CustomDataProcessor::entry ("curve", std::string ("\x01\x00\x02", 3)),
                      CustomDataProcessor::entry ("empty", "") };
    const auto state = stateOf (source);

    // After the 76 bytes of pairs come 8 bytes of marker and a count of 4 bytes. Each entry adds a
    // 4-byte length, its name, another 4-byte length and its data: 16 bytes for "curve" and 13 for
    // "empty", 117 in all.
    ASSERT_EQ (state->getSize(), 76 + 8 + 4 + (4 + 5 + 4 + 3) + (4 + 5 + 4));
    EXPECT_EQ (static_cast<std::uint32_t> (int32At (*state, 76)), 0x045DD0AFu);
    EXPECT_EQ (static_cast<std::uint32_t> (int32At (*state, 80)), 0x96A005EBu);
    EXPECT_EQ (int32At (*state, 84), 2);

    CustomDataProcessor target;
    EXPECT_TRUE (target.readState (state));
    EXPECT_EQ (target.values(), changedValues);
    EXPECT_EQ (target.describe(), source.describe());
    // The restored data stream stands at its start, ready to be read by its new owner.
    EXPECT_EQ (target.stored[0].data->getPosition(), 0);
    EXPECT_EQ (state->getPosition(), state->getSize());

    // Cut anywhere inside the custom data: nothing at all is applied.
    for (auto length = state->getSize() - 1; length > 84; --length)
    {
        CustomDataProcessor fresh;
        EXPECT_FALSE (fresh.readState (copyOf (*state, length))) << length;
        EXPECT_EQ (fresh.values(), fresh.defaults());
        EXPECT_EQ (fresh.setCalls, 0);
    }
}

TEST (BinaryProcessorState, CustomDataProcessorLeavesForeignBytesAfterThePairsToTheCaller)
{
    NineParameterProcessor plain;
    auto stream = stateOf (plain);
    // stateOf returns a rewound stream, so the position moves to the end first; writing at once
    // would overwrite the count.
    stream->setPosition (stream->getSize());
    stream->writeInt32 (0x0943473E);
    stream->writeInt32 (0);
    stream->setPosition (0);

    CustomDataProcessor target;
    EXPECT_TRUE (target.readState (stream));
    // Finding out that no marker follows means looking at bytes past the pairs. The position has
    // to be back at 76 afterwards, so that the caller can read them.
    EXPECT_EQ (stream->getPosition(), 76);
    EXPECT_EQ (target.setCalls, 0);
}

TEST (BinaryProcessorState, DamagedBytesAreRefusedWholeOrReadIntoTheRanges)
{
    CustomDataProcessor source;
    source.setValues (changedValues);
    source.stored = { CustomDataProcessor::entry ("curve", "abc"), CustomDataProcessor::entry ("x", "") };
    const auto whole = stateOf (source);
    const std::string bytes (whole->getData(), static_cast<std::size_t> (whole->getSize()));

    for (const auto& damaged : vexo::test::damagedCopiesOf (bytes))
    {
        CustomDataProcessor target;
        ProcessorEvents events;
        target.addListener (&events);
        auto stream = std::make_shared<MemoryStream> (damaged.data(), damaged.size());

        // Either outcome is acceptable for a damaged copy, as long as it is complete: nothing
        // touched at all, or a full restore.
        if (! target.readState (stream))
        {
            EXPECT_EQ (target.values(), target.defaults());
            EXPECT_EQ (target.setCalls, 0);
            EXPECT_EQ (events.restores, 0);
            EXPECT_EQ (stream->getPosition(), 0);
        }
        else
        {
            // A changed byte may give another valid value, so the exact values cannot be
            // predicted; they only have to lie within their ranges.
            EXPECT_TRUE (target.valuesInRange());
            EXPECT_EQ (events.restores, 1);
        }

        target.removeListener (&events);
    }
}
