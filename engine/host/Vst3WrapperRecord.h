#pragma once

#include <cstddef>

namespace vexo
{
/**
    The record that JUCE's VST3 wrapper appends to the processor's state (its own bypass switch): eight zero
    bytes, the record (a serialised juce::ValueTree), the record's byte count as a little-endian int64 and the
    text "JUCEPrivateData". The wrapper compiled into the VST3 module asks this class where the processor's
    chunk ends and whether the record may be handed to JUCE's tree reader, which trusts every count it reads.
*/
class Vst3WrapperRecord
{
public:
    Vst3WrapperRecord() = delete;

    /** Where the parts of a state lie. Without a well-framed record (none at all, or a size field that does not
        fit the data) the whole state is the chunk and there is no record: the processor reads its chunk from
        the front and ignores what follows it. */
    struct Parts
    {
        std::size_t chunkSize = 0;
        const char* record = nullptr;
        std::size_t recordSize = 0;
    };

    static constexpr const char* marker = "JUCEPrivateData";

    /** Records larger than this are refused: the wrapper writes a few dozen bytes. */
    static constexpr std::size_t maximumRecordSize = 64 * 1024;
    /** Nesting of trees and arrays within the record. */
    static constexpr int maximumDepth = 16;
    /** Properties, children and array elements together. */
    static constexpr int maximumItems = 4096;

    static Parts locate (const void* state, std::size_t size) noexcept;

    /** True when JUCE's ValueTree reader takes the record within bounds: every count and size fits the data and
        the limits above, every text is well-formed UTF-8, nothing is cut short. */
    static bool isReadableTree (const char* record, std::size_t size);
};
} // namespace vexo
