#pragma once

#include <algorithm>
#include <cstddef>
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
} // namespace vexo::test
