#include "engine/core/Utf8Text.h"

#include <gtest/gtest.h>

TEST (Utf8TextTest, OnlyWellFormedTextWithoutZeroBytesPasses)
{
    const std::pair<std::string, bool> rows[] = {
        { "", true },
        { "Ceiling", true },
        { "D\xc3\xa9sactiv\xc3\xa9", true },
        { "\xe4\xb8\xad\xf0\x9f\x8e\x9a", true },
        { std::string ("a\0b", 3), false },
        { "Aus\xff", false },
        { "\xe2\x82", false },
        { "\xc3(", false },
        { "\xf4\x90\x80\x80", false }, // beyond U+10FFFF
    };

    for (const auto& [text, wellFormed] : rows)
        EXPECT_EQ (wellFormed, vexo::Utf8Text::isWellFormed (text)) << testing::PrintToString (text);
}

TEST (Utf8TextTest, MalformedTextBecomesLatin1)
{
    EXPECT_EQ (juce::String::fromUTF8 ("D\xc3\xa9"), vexo::Utf8Text::toJuceString ("D\xc3\xa9"));
    EXPECT_EQ (juce::String::fromUTF8 ("\xc3\xbf" "ab"), vexo::Utf8Text::toJuceString ("\xff" "ab"));
    EXPECT_EQ (juce::String ("ab"), vexo::Utf8Text::toJuceString (std::string ("a\0b", 3)));
}
