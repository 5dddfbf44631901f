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
        { "\xf4\x8f\xbf\xbf", true },  // U+10FFFF itself
        { "\xc0\xaf", false },         // overlong forms
        { "\xe0\x80\xaf", false },
        { "\xf0\x80\x80\xaf", false },
        { "\xed\xa0\x80", false },     // a surrogate
        { "\xed\x9f\xbf", true },      // U+D7FF, just below them
        { "\xef\xbf\xbd", true },
        { "\xf8\x88\x80\x80\x80", false }, // five-byte form
        { "\x80", false },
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

TEST (Utf8TextTest, FileTextIsDecodedWithChecks)
{
    struct Row { const char* what; std::string bytes; bool decodes; juce::String text; };
    const auto degree = juce::String::fromUTF8 ("\xc2\xb0");
    const Row rows[] = {
        { "empty", "", true, {} },
        { "only a UTF-8 mark", "\xef\xbb\xbf", true, {} },
        { "only a UTF-16 mark", "\xff\xfe", true, {} },
        { "UTF-8 with its mark", "\xef\xbb\xbf" "a\xc2\xb0", true, "a" + degree },
        { "UTF-8 without", "a\xc2\xb0", true, "a" + degree },
        { "UTF-16 little-endian", std::string ("\xff\xfe" "a\0\xb0\0\x3d\xd8\x00\xde", 10), true,
          "a" + degree + juce::String::charToString (0x1f600) },
        { "UTF-16 big-endian", std::string ("\xfe\xff\0a\0\xb0", 6), true, "a" + degree },
        { "UTF-8 cut inside a character", "a\xc2", false, {} },
        { "mark, then a cut character", "\xef\xbb\xbf\xe2\x82", false, {} },
        { "UTF-8 zero byte", std::string ("a\0b", 3), false, {} },
        { "UTF-16 odd length", std::string ("\xff\xfe" "a\0b", 5), false, {} },
        { "UTF-16 lone high surrogate", std::string ("\xff\xfe\x3d\xd8", 4), false, {} },
        { "UTF-16 lone low surrogate", std::string ("\xff\xfe\x00\xde" "a\0", 6), false, {} },
        { "UTF-16 zero unit", std::string ("\xff\xfe\0\0", 4), false, {} },
        { "Latin-1", "caf\xe9", false, {} },
    };

    for (const auto& row : rows)
    {
        juce::String text ("previous");
        EXPECT_EQ (row.decodes, vexo::Utf8Text::decodeFileText (row.bytes.data(), row.bytes.size(), text)) << row.what;
        EXPECT_EQ (row.text, text) << row.what;
    }
}
