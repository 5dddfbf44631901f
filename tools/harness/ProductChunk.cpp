#include "tools/harness/ProductChunk.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <optional>

namespace vexo::harness
{
namespace
{
// The JUCE VST3 wrapper appends its own record to the plug-in's chunk: 8 zero bytes, the record, the record's
// size as int64 and this marker.
constexpr const char* privateDataMarker = "JUCEPrivateData";

// Saved states are small; anything far larger is not one, and is not handed to the XML parser.
constexpr size_t maximumStateSize = 16 * 1024 * 1024;

juce::MemoryBlock withoutWrapperRecord (const juce::MemoryBlock& state)
{
    const auto markerLength = std::strlen (privateDataMarker);
    const auto size = state.getSize();
    const auto* bytes = static_cast<const char*> (state.getData());

    if (size < markerLength + 16 || std::memcmp (bytes + size - markerLength, privateDataMarker, markerLength) != 0)
        return state;

    const auto recordSize = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - markerLength - 8);
    if (recordSize > size - markerLength - 16)
        return state;

    return { bytes, size - markerLength - 16 - (size_t) recordSize };
}

juce::MemoryBlock productChunkOfVst3State (const juce::MemoryBlock& state)
{
    juce::MemoryBlock chunk;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (xml->hasTagName ("VST3PluginState"))
            if (auto* component = xml->getChildByName ("IComponent"))
                if (chunk.fromBase64Encoding (component->getAllSubText().trim()))
                    return withoutWrapperRecord (chunk);
    return {};
}

// fxb and fxp files: big-endian 32-bit fields, "CcnK", the byte size, the kind, the format version, the plug-in's
// id and version, the number of programs, then 128 reserved bytes (bank) or a 28-byte name (program), the chunk's
// size and the chunk.
juce::MemoryBlock productChunkOfVst2State (const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    const auto size = state.getSize();
    if (size < 60 || std::memcmp (bytes, "CcnK", 4) != 0)
        return {};

    size_t chunkSizeOffset = 0;
    if (std::memcmp (bytes + 8, "FBCh", 4) == 0)
        chunkSizeOffset = 28 + 128;
    else if (std::memcmp (bytes + 8, "FPCh", 4) == 0)
        chunkSizeOffset = 28 + 28;
    else
        return {};

    if (size < chunkSizeOffset + 4)
        return {};
    const auto chunkSize = (juce::uint32) juce::ByteOrder::bigEndianInt (bytes + chunkSizeOffset);
    const auto chunkStart = chunkSizeOffset + 4;
    if (chunkSize > size - chunkStart)
        return {};
    return { bytes + chunkStart, chunkSize };
}
// The chunk starts with maker code, plug-in code and version, then the parameter record: a count and (index, value)
// pairs, little-endian. The count when the record fits in the chunk.
std::optional<int> parameterCount (const juce::MemoryBlock& chunk)
{
    if (chunk.getSize() < 16)
        return std::nullopt;
    const auto count = (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (chunk.getData()) + 12);
    if (count < 0 || (juce::uint64) count * 8 > chunk.getSize() - 16)
        return std::nullopt;
    return count;
}
} // namespace

juce::MemoryBlock extractProductChunk (const juce::MemoryBlock& hostState, bool isVst2)
{
    if (hostState.getSize() > maximumStateSize)
        return {};
    return isVst2 ? productChunkOfVst2State (hostState) : productChunkOfVst3State (hostState);
}

juce::String describeChunkDamage (const juce::MemoryBlock& chunk, const juce::MemoryBlock& ownChunk)
{
    // Maker code, plug-in code, version; the parameter count and (index, value) pairs; the 8-byte identifier of
    // the name record and the name, either length-prefixed (current form) or zero-terminated (older form).
    static constexpr juce::uint32 nameRecordId[2] = { 0x0943473Fu, 0x8704AF4Au };
    static constexpr juce::uint32 legacyNameRecordId[2] = { 0x0943473Eu, 0x8704AF4Au };

    const auto* bytes = static_cast<const char*> (chunk.getData());
    const auto size = chunk.getSize();
    const auto uint32At = [bytes] (size_t offset) { return juce::ByteOrder::littleEndianInt (bytes + offset); };

    if (size < 16 || ownChunk.getSize() < 8)
        return "too short for a state chunk";
    if (std::memcmp (bytes, ownChunk.getData(), 8) != 0)
        return "the state of another plug-in (maker or plug-in code differs)";

    const auto numPairs = parameterCount (chunk);
    if (! numPairs)
        return "the parameter record is damaged";

    // Whatever follows the name (a VST3 wrapper record that could not be told apart) is the module's to judge.
    const auto nameRecord = 16 + (size_t) *numPairs * 8;
    if (nameRecord == size)
        return {};
    if (size - nameRecord >= 12 && uint32At (nameRecord) == nameRecordId[0] && uint32At (nameRecord + 4) == nameRecordId[1]
        && uint32At (nameRecord + 8) <= size - nameRecord - 12)
        return {};
    if (size - nameRecord >= 8 && uint32At (nameRecord) == legacyNameRecordId[0]
        && uint32At (nameRecord + 4) == legacyNameRecordId[1])
        return {};
    return "the preset name record is damaged";
}

std::vector<float> readParameterValues (const juce::MemoryBlock& chunk)
{
    std::vector<float> values;
    const auto count = parameterCount (chunk);
    if (! count)
        return values;
    const auto* bytes = static_cast<const char*> (chunk.getData());
    values.assign ((size_t) *count, 0.0f);
    for (int i = 0; i < *count; ++i)
    {
        const auto index = (int) juce::ByteOrder::littleEndianInt (bytes + 16 + 8 * i);
        const auto bits = juce::ByteOrder::littleEndianInt (bytes + 20 + 8 * i);
        float value = 0.0f;
        std::memcpy (&value, &bits, sizeof (value));
        if (juce::isPositiveAndBelow (index, *count))
            values[(size_t) index] = value;
    }
    return values;
}
} // namespace vexo::harness
