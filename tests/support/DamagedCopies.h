#pragma once

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vexo::test
{
/** Damaged copies of well-formed bytes, the same on every run: one random bit flipped in each byte,
    the copy cut short at every cutStep-th length, and runs of random bytes written over it. Readers of
    stored data must refuse or read each of them without harm. */
inline std::vector<std::string> damagedCopiesOf (const std::string& bytes, std::size_t cutStep = 1)
{
    std::mt19937 random (20261217u);
    std::vector<std::string> copies;

    for (std::size_t index = 0; index < bytes.size(); ++index)
    {
        auto copy = bytes;
        copy[index] = static_cast<char> (copy[index] ^ (1 << (random() % 8)));
        copies.push_back (std::move (copy));
    }

    for (std::size_t length = 0; length < bytes.size(); length += cutStep)
        copies.push_back (bytes.substr (0, length));

    for (int run = 0; run < 64 && ! bytes.empty(); ++run)
    {
        auto copy = bytes;
        const auto start = random() % copy.size();
        const auto end = std::min (copy.size(), start + 1 + random() % 16);

        for (auto index = start; index < end; ++index)
            copy[index] = static_cast<char> (random() & 0xff);

        copies.push_back (std::move (copy));
    }

    return copies;
}

/** Writes bytes over a file without waiting for the disk (the framework's writers sync each file), so
    that sweeps over many damaged copies stay quick. */
inline bool writeQuickly (const std::string& path, const std::string& bytes)
{
    std::ofstream stream (path, std::ios::binary | std::ios::trunc);
    stream.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    return static_cast<bool> (stream);
}

/** Copies with something inserted, the same on every run: at random places, runs of random bytes, and
    pieces that mean something to a parser of text or XML (markup openers, quotes, a byte-order mark,
    the start of a multi-byte character, a zero byte). */
inline std::vector<std::string> copiesWithInsertionsOf (const std::string& bytes, int count = 128)
{
    static const std::string pieces[] = {
        "<", ">", "</", "/>", "<a>", "<?", "?>", "<?pi?>", "<!--", "<!DOCTYPE a [", "<!ENTITY e \"x\">", "]",
        "<![CDATA[", "]]>", "\"", "'", "&", "&amp;", "&#0;", "&#xD800;", "=", "\r\n", "\\", "\xef\xbb\xbf",
        "\xff\xfe", "\xc3", "\xe2\x82", "\xf0\x9f\x8e", std::string (1, '\0'),
    };

    std::mt19937 random (20261218u);
    std::vector<std::string> copies;

    for (int index = 0; index < count; ++index)
    {
        auto copy = bytes;
        const auto at = copy.empty() ? 0 : random() % (copy.size() + 1);
        std::string inserted;

        if (index % 2 == 0)
            inserted = pieces[random() % (sizeof (pieces) / sizeof (pieces[0]))];
        else
            for (auto length = 1 + random() % 16; length > 0; --length)
                inserted += static_cast<char> (random() & 0xff);

        copy.insert (at, inserted);
        copies.push_back (std::move (copy));
    }

    return copies;
}
} // namespace vexo::test
