/*
 * Forwards a Variant's text and byte conversions to its shared holder, and supplies the number
 * parsing and formatting that the holder templates in the header call. An empty Variant gives
 * empty results and ignores input. The parsers throw before a holder assigns anything, which is
 * what keeps the old value intact on bad text.
 */
#include "engine/core/Variant.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace
{
// Settings files must read the same whatever numeric locale the host has set.
locale_t getCLocale()
{
    // Created once on first use and kept from then on. A null result is possible, and parseDouble
    // then falls back to plain strtod.
    static const locale_t cLocale = newlocale (LC_NUMERIC_MASK, "C", static_cast<locale_t> (nullptr));
    return cLocale;
}
} // namespace

std::string Variant::toString() const
{
    return impl != nullptr ? impl->toString() : std::string();
}

void Variant::fromString (const std::string& text)
{
    if (impl != nullptr)
        impl->fromString (text);
}

std::vector<char> Variant::toBytes() const
{
    return impl != nullptr ? impl->toBytes() : std::vector<char>();
}

void Variant::fromBytes (const std::vector<char>& bytes)
{
    if (impl != nullptr)
        impl->fromBytes (bytes);
}

Variant Variant::deepCopy() const
{
    Variant copy;

    if (impl != nullptr)
        copy.impl = impl->clone();

    return copy;
}

void Variant::throwInvalidType()
{
    throw std::runtime_error ("Variant::get: Invalid type exception.");
}

int Variant::parseInt32 (const std::string& text)
{
    const char* const start = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on failure but does not clear it on success, so a stale ERANGE would look
    // like an overflow.
    errno = 0;
    const long long parsed = std::strtoll (start, &end, 10);

    if (end == start)
        throw std::invalid_argument ("invalid stoi argument");

    // Parsing in a wider type lets 3000000000 be read and then refused by the comparison; ERANGE
    // covers text that exceeds even long long.
    if (errno == ERANGE || parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max())
        throw std::out_of_range ("stoi argument out of range");

    return static_cast<int> (parsed);
}

double Variant::parseDouble (const std::string& text)
{
    bool outOfRange = false;
    const auto parsed = parseDouble (text, outOfRange);

    if (outOfRange)
        throw std::out_of_range ("stod argument out of range");

    return parsed;
}

double Variant::parseDouble (const std::string& text, bool& outOfRange)
{
    const char* const start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const auto cLocale = getCLocale();
    const double parsed = cLocale != static_cast<locale_t> (nullptr) ? strtod_l (start, &end, cLocale) : std::strtod (start, &end);

    // Text with no leading number throws here, before outOfRange is written, so the caller's flag
    // then keeps its earlier value.
    if (end == start)
        throw std::invalid_argument ("invalid stod argument");

    outOfRange = errno == ERANGE;
    return parsed;
}

std::string Variant::formatDouble (double value)
{
    // Six decimals of 1.8e308 need some 316 characters.
    char buffer[400];
    // to_chars ignores the locale and writes no terminator, so the string is built up to
    // result.ptr; 0.5 becomes "0.500000".
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 6);
    return std::string (buffer, result.ptr);
}

float Variant::narrowToFloat (double value) noexcept
{
    // A finite double beyond float's range becomes an infinity, as the hardware conversion gives,
    // without the undefined cast.
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());

    // 1e39 becomes infinity and -1e39 negative infinity. NaN and values already infinite skip this
    // branch and go through the plain cast.
    if (std::isfinite (value) && std::abs (value) > largest)
        return std::copysign (std::numeric_limits<float>::infinity(), static_cast<float> (value > 0 ? 1 : -1));

    return static_cast<float> (value);
}
