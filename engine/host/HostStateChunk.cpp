/*
 * Packs version numbers, tests the guard time after a restore and reads the preset name at the end
 * of the host chunk. readPresetName expects the stream just past the processor's state and lets an
 * 8-byte identifier choose between the two name forms. The other methods depend only on their
 * arguments.
 */
#include "engine/host/HostStateChunk.h"

#include "engine/core/Utf8Text.h"
#include "engine/files/BinaryInputStream.h"

#include <VexoIdentity.h>

namespace vexo
{
// Stops the build if the chunk's constant and the identity header's four characters drift apart.
static_assert (HostStateChunk::makerCode == HostStateChunk::makeCode (identity::makerCode));

std::int32_t HostStateChunk::packVersion (const juce::String& versionText)
{
    juce::StringArray tokens;
    tokens.addTokens (versionText, ".", {});
    const auto part = [&tokens] (int index) { return index < tokens.size() ? tokens[index].getIntValue() : 0; };
    // "1.2.3" gives 65536 + 512 + 3 = 0x00010203. The parts are added, so each keeps its own byte
    // only while minor and patch stay below 256.
    return static_cast<std::int32_t> ((static_cast<std::uint32_t> (part (0)) << 16)
                                      + static_cast<std::uint32_t> (part (1)) * 256u
                                      + static_cast<std::uint32_t> (part (2)));
}

int HostStateChunk::readMajorVersion (const juce::String& versionText)
{
    return versionText.upToFirstOccurrenceOf (".", false, false).getIntValue();
}

bool HostStateChunk::isWithinProgramChangeGuard (std::uint32_t now, std::uint32_t lastRestoreTime) noexcept
{
    // Unsigned subtraction survives the counter's wrap: a restore at 0xFFFFFFF0 and a selection at
    // 0x10 are 32 ms apart. A difference of exactly 200 is outside the guard.
    return static_cast<std::uint32_t> (now - lastRestoreTime) < programChangeGuardMilliseconds;
}

HostStateChunk::NameField HostStateChunk::readPresetName (files::BinaryInputStream& stream, juce::String& name)
{
    if (stream.getNumBytesRemaining() < 8)
        return NameField::absent;

    const auto start = stream.getPosition();
    std::uint32_t id[2] = {};
    stream.readUInt32 (id[0]);
    stream.readUInt32 (id[1]);

    if (id[0] == stateFormatId[0] && id[1] == stateFormatId[1])
    {
        std::string utf8;
        if (stream.tryReadString (utf8))
        {
            // A damaged chunk may carry bytes that are not text.
            name = Utf8Text::toJuceString (utf8);
            return NameField::current;
        }
    }
    else if (id[0] == legacyStateFormatId[0] && id[1] == legacyStateFormatId[1])
    {
        // Each byte one Latin-1 character, up to a zero byte or the end of the data.
        juce::String legacyName;
        unsigned char byte = 0;
        while (stream.read (&byte, 1) == 1 && byte != 0)
            legacyName += juce::String::charToString (static_cast<juce::juce_wchar> (byte));
        // An empty legacy name also replaces name and still counts as found.
        name = legacyName;
        return NameField::legacy;
    }

    // tryReadString rewinds only to its own length prefix, so this step is needed to give back the
    // identifier as well.
    stream.setPosition (start);
    return NameField::absent;
}
} // namespace vexo
