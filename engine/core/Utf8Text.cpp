#include "engine/core/Utf8Text.h"

#include <cstring>

namespace vexo
{
bool Utf8Text::isWellFormed (const std::string& text)
{
    return std::memchr (text.data(), 0, text.size()) == nullptr
           && juce::CharPointer_UTF8::isValidString (text.data(), static_cast<int> (text.size()));
}

juce::String Utf8Text::toJuceString (const std::string& text)
{
    if (isWellFormed (text))
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));

    juce::String latin1;
    latin1.preallocateBytes (text.size() * 2);

    for (const auto byte : text)
        if (byte != 0)
            latin1 += static_cast<juce::juce_wchar> (static_cast<unsigned char> (byte));

    return latin1;
}
} // namespace vexo
