/*
 * Writes named blobs as counted, length-prefixed records and reads them back, checking every count
 * and length against the bytes left before allocating for it.
 */
#include "engine/audio/CustomDataEntries.h"

#include <algorithm>
#include <cstdint>

namespace vexo::audio
{
void CustomDataEntries::write (vexo::files::BinaryOutputStream& stream, const std::vector<CustomDataEntry>& entries)
{
    stream.writeInt32 (static_cast<std::int32_t> (entries.size()));

    for (const auto& entry : entries)
    {
        stream.writeString (entry.name);
        // An entry without data is written as length 0, so it reads back as an empty stream, not
        // as null.
        const auto size = entry.data != nullptr ? static_cast<int> (entry.data->getSize()) : 0;
        stream.writeInt32 (size);
        if (size > 0)
            stream.write (entry.data->getData(), size);
    }
}

bool CustomDataEntries::read (vexo::files::BinaryInputStream& stream, std::vector<CustomDataEntry>& entries)
{
    const auto start = stream.getPosition();
    const auto fail = [&]
    {
        stream.setPosition (start);
        return false;
    };

    // Each entry takes at least its two lengths.
    std::int32_t numEntries = 0;
    // The product is widened to 64 bits so that a huge count cannot overflow and pass. A count of
    // 3 needs at least 24 remaining bytes.
    if (! stream.readInt32 (numEntries) || std::int64_t { numEntries } * 8 > stream.getNumBytesRemaining())
        return fail();

    std::vector<CustomDataEntry> decoded (static_cast<std::size_t> (std::max (numEntries, 0)));

    for (auto& entry : decoded)
    {
        std::int32_t size = 0;
        if (! stream.tryReadString (entry.name) || ! stream.readInt32 (size) || size < 0
            || size > stream.getNumBytesRemaining())
            return fail();

        std::vector<char> bytes (static_cast<std::size_t> (size));
        if (size > 0 && stream.read (bytes.data(), size) != size)
            return fail();

        entry.data = std::make_shared<vexo::files::MemoryStream> (bytes.data(), bytes.size());
    }

    // The caller's list is replaced only here, once every entry has decoded, so no failure leaves
    // it half filled.
    entries = std::move (decoded);
    return true;
}
} // namespace vexo::audio
