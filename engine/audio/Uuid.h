#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vexo
{
/** The 16-byte identifier of a processor type, laid out like a Windows GUID (multi-byte fields
    little-endian in memory). Its text form is the "processor-id" attribute of a preset. The all-zero
    identifier stands for a processor without one. */
struct Uuid
{
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4 {};

    constexpr Uuid() noexcept = default;

    constexpr Uuid (std::uint32_t first, std::uint16_t second, std::uint16_t third,
                    const std::array<std::uint8_t, 8>& last) noexcept
        : data1 (first), data2 (second), data3 (third), data4 (last)
    {
    }

    /** Parses 32 hexadecimal digits (either letter case); dashes anywhere are skipped, so the
        8-4-4-16 form of toString and the usual 8-4-4-4-12 form read alike, and text after the 32nd
        digit is ignored. Throws std::out_of_range when fewer than 32 characters remain once the
        dashes are gone, std::invalid_argument when one of the 32 is not a hexadecimal digit. */
    explicit Uuid (const std::string& text);

    /** Lower-case 8-4-4-16 form, always 35 characters: "328e1182-ba46-447d-8ebe2c5f209aaee6". */
    std::string toString() const;

    bool operator== (const Uuid& other) const noexcept;
    bool operator!= (const Uuid& other) const noexcept { return ! (*this == other); }
};

static_assert (sizeof (Uuid) == 16, "Uuid must keep the 16-byte GUID layout");
} // namespace vexo
