#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vexo
{
namespace files
{
class BinaryInputStream;
}

/**
    The layout of the host state chunk (all values 32-bit little-endian):
    maker code, plug-in code, packed version, the processor's binary state, the 8-byte state-format
    identifier, then the current preset name as a length-prefixed UTF-8 string. Chunks of an older
    form carry the legacy identifier followed by the name as zero-terminated 8-bit characters; they
    are read, never written.
*/
struct HostStateChunk
{
    HostStateChunk() = delete;

    /** "VEXO", first character in the most significant byte. */
    static constexpr std::int32_t makerCode = 0x5645584F;
    static constexpr std::uint32_t stateFormatId[2] = { 0x0943473Fu, 0x8704AF4Au };
    static constexpr std::uint32_t legacyStateFormatId[2] = { 0x0943473Eu, 0x8704AF4Au };

    /** A state restore is followed in many hosts by a program selection that would load a preset
        over the values just restored: selections this soon after a restore are ignored. */
    static constexpr std::uint32_t programChangeGuardMilliseconds = 200;

    /** A four-character code as an int32, first character in the most significant byte. */
    static constexpr std::int32_t makeCode (const char (&code)[5]) noexcept
    {
        return static_cast<std::int32_t> ((static_cast<std::uint32_t> (static_cast<unsigned char> (code[0])) << 24)
                                          | (static_cast<std::uint32_t> (static_cast<unsigned char> (code[1])) << 16)
                                          | (static_cast<std::uint32_t> (static_cast<unsigned char> (code[2])) << 8)
                                          | static_cast<std::uint32_t> (static_cast<unsigned char> (code[3])));
    }

    /** (major << 16) + minor × 256 + patch from a "major.minor.patch" text; missing or non-numeric
        parts count as 0. */
    static std::int32_t packVersion (const juce::String& versionText);

    /** The leading number of the text before its first "." (0 when there is none). */
    static int readMajorVersion (const juce::String& versionText);

    /** True while a program selection at now lies within the guard time after a restore at
        lastRestoreTime (millisecond counter; the difference is taken modulo 2^32). */
    static bool isWithinProgramChangeGuard (std::uint32_t now, std::uint32_t lastRestoreTime) noexcept;

    enum class NameField
    {
        absent, // the data ends, or something else follows the processor state
        current,
        legacy
    };

    /** Reads the identifier and the preset name that follow the processor state. When no known
        identifier follows, the stream is left where it was and the result is absent. A current-form
        name whose length does not fit the data is treated as absent (the name is kept). */
    static NameField readPresetName (files::BinaryInputStream& stream, juce::String& name);
};
} // namespace vexo
