#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace juce
{
class String;
}

/**
    A dynamically typed value of one of a closed set of types, turned into text and raw bytes and back.

    Copies share one value holder: a change made through one copy (the reference from get, fromString,
    fromBytes) is seen by every copy. Assigning another Variant replaces the holder, never the value in
    the old one. Holders carry no lock; a Variant belongs to the thread that owns its container.

    The value types: std::string, juce::String (no text or byte form), float, double, int, unsigned int,
    std::int64_t, std::uint64_t, bool, and enumerations the size of an int, which convert like int.
*/
class Variant
{
public:
    /** True for the types a Variant can hold. */
    template <typename T>
    static constexpr bool isValueType = std::is_same_v<T, std::string> || std::is_same_v<T, juce::String>
                                        || std::is_same_v<T, float> || std::is_same_v<T, double>
                                        || std::is_same_v<T, int> || std::is_same_v<T, unsigned int>
                                        || std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>
                                        || std::is_same_v<T, bool>
                                        || (std::is_enum_v<T> && sizeof (T) == sizeof (int));

    /** The abstract value holder; the base forms give empty text and bytes and ignore input. */
    class BaseVariantImpl
    {
    public:
        virtual ~BaseVariantImpl() = default;
        virtual std::string toString() { return {}; }
        virtual void fromString (const std::string&) {}
        virtual std::vector<char> toBytes() { return {}; }
        virtual void fromBytes (const std::vector<char>&) {}
        /** A new holder with a copy of the value; the base has no value and gives none. */
        virtual std::shared_ptr<BaseVariantImpl> clone() const { return {}; }
    };

    template <typename T>
    class VariantImpl : public BaseVariantImpl
    {
    public:
        static_assert (isValueType<T>, "Variant cannot hold this type");

        explicit VariantImpl (const T& initialValue) : value (initialValue) {}

        std::string toString() override;
        void fromString (const std::string& text) override;
        std::vector<char> toBytes() override;
        void fromBytes (const std::vector<char>& bytes) override;
        std::shared_ptr<BaseVariantImpl> clone() const override { return std::make_shared<VariantImpl<T>> (value); }

        T value;
    };

    /** Empty: no holder. */
    Variant() = default;

    template <typename T, typename = std::enable_if_t<isValueType<T>>>
    Variant (const T& value) : impl (std::make_shared<VariantImpl<T>> (value))
    {
    }

    /** Holds a std::string, so that a literal is text and not a bool. */
    Variant (const char* text) : Variant (std::string (text == nullptr ? "" : text)) {}

    /** The held value by reference; throws std::runtime_error unless the holder holds exactly a T. */
    template <typename T>
    T& get()
    {
        return getImpl<T>().value;
    }

    /** The held value as a copy, with the same type test as the reference form. */
    template <typename T>
    T get() const
    {
        return getImpl<T>().value;
    }

    /** True when a holder exists and holds exactly a T. */
    template <typename T>
    bool holds() const noexcept
    {
        return dynamic_cast<const VariantImpl<T>*> (impl.get()) != nullptr;
    }

    bool isEmpty() const noexcept { return impl == nullptr; }

    /** A Variant with its own holder and a copy of the value, for handing a value out without sharing
        it (copies share). */
    Variant deepCopy() const;

    /** The value's text; empty for an empty Variant. */
    std::string toString() const;

    /** Parses text into the held value in place (all copies see it); an empty Variant ignores it.
        Throws std::invalid_argument or std::out_of_range when the text holds no usable number; the value
        is then unchanged. */
    void fromString (const std::string& text);

    std::vector<char> toBytes() const;

    /** Copies the bytes over the held value in place; a vector of another width than the value's is
        ignored. */
    void fromBytes (const std::vector<char>& bytes);

    // The text conversions every holder uses (C locale, whatever the host process set).
    /** Like std::stoi in base 10: leading white space, sign, the longest digit run; the rest ignored. */
    static int parseInt32 (const std::string& text);
    /** Like std::stod: the longest prefix that reads as a floating-point number. */
    static double parseDouble (const std::string& text);
    /** The same without the range exception: beyond the range of a double the result is an infinity of
        the number's sign, too close to zero a denormal or zero, and outOfRange is set. */
    static double parseDouble (const std::string& text, bool& outOfRange);
    /** As printf "%f" writes it: six decimals, no exponent. */
    static std::string formatDouble (double value);

    /** Throws the std::runtime_error of a typed read that finds no value of the asked type. */
    [[noreturn]] static void throwInvalidType();

    std::shared_ptr<BaseVariantImpl> impl;

private:
    template <typename T>
    VariantImpl<T>& getImpl() const
    {
        if (auto* typed = dynamic_cast<VariantImpl<T>*> (impl.get()))
            return *typed;

        throwInvalidType();
    }

    static float narrowToFloat (double value) noexcept;
};

//==============================================================================
template <typename T>
std::string Variant::VariantImpl<T>::toString()
{
    if constexpr (std::is_same_v<T, std::string>)
        return value;
    else if constexpr (std::is_same_v<T, juce::String>)
        return {};
    else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        return formatDouble (static_cast<double> (value));
    else if constexpr (std::is_same_v<T, bool>)
        return value ? "1" : "0";
    else if constexpr (std::is_enum_v<T>)
        return std::to_string (static_cast<int> (value));
    else
        return std::to_string (value);
}

template <typename T>
void Variant::VariantImpl<T>::fromString (const std::string& text)
{
    if constexpr (std::is_same_v<T, std::string>)
        value = text;
    else if constexpr (std::is_same_v<T, juce::String>)
        return;
    else if constexpr (std::is_same_v<T, float>)
        value = narrowToFloat (parseDouble (text));
    else if constexpr (std::is_same_v<T, double>)
        value = parseDouble (text);
    else if constexpr (std::is_same_v<T, bool>)
        value = parseInt32 (text) != 0;
    else if constexpr (std::is_enum_v<T>)
        value = static_cast<T> (parseInt32 (text));
    else if constexpr (std::is_same_v<T, unsigned int>)
        value = static_cast<unsigned int> (parseInt32 (text));
    else // int and the 64-bit types: sign-extended from int32
        value = static_cast<T> (static_cast<std::int64_t> (parseInt32 (text)));
}

template <typename T>
std::vector<char> Variant::VariantImpl<T>::toBytes()
{
    if constexpr (std::is_same_v<T, std::string>)
        return std::vector<char> (value.begin(), value.end());
    else if constexpr (std::is_same_v<T, juce::String>)
        return {};
    else if constexpr (std::is_same_v<T, bool>)
        return { static_cast<char> (value ? 1 : 0) };
    else
    {
        std::vector<char> bytes (sizeof (T));
        std::memcpy (bytes.data(), &value, sizeof (T));
        return bytes;
    }
}

template <typename T>
void Variant::VariantImpl<T>::fromBytes (const std::vector<char>& bytes)
{
    if constexpr (std::is_same_v<T, std::string>)
        value.assign (bytes.begin(), bytes.end());
    else if constexpr (std::is_same_v<T, juce::String>)
        return;
    else if constexpr (std::is_same_v<T, bool>)
    {
        // Any byte but 0 is true; copying it raw could leave a bool that is neither.
        if (bytes.size() == 1)
            value = bytes.front() != 0;
    }
    else if (bytes.size() == sizeof (T))
        std::memcpy (&value, bytes.data(), sizeof (T));
}
