#pragma once

#include "engine/audio/CustomDataEntry.h"
#include "engine/files/BinaryInputStream.h"
#include "engine/files/BinaryOutputStream.h"

#include <vector>

namespace vexo::audio
{
/** The byte form of a list of custom-data entries, shared by the processor state and the snapshots:
    int32 M, then per entry an int32-length-prefixed name and an int32-length-prefixed blob. */
class CustomDataEntries
{
public:
    CustomDataEntries() = delete;

    static void write (vexo::files::BinaryOutputStream& stream, const std::vector<CustomDataEntry>& entries);

    /** Reads what write wrote; a count of zero or less means no entries. The counts come from outside,
        so they are trusted only as far as the data goes: a count or length that runs past it gives
        false, leaves entries unchanged and puts the position back. Each blob is positioned at 0. */
    static bool read (vexo::files::BinaryInputStream& stream, std::vector<CustomDataEntry>& entries);
};
} // namespace vexo::audio
