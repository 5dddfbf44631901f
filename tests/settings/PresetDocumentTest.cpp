/*
 * Checks how preset text becomes an XML tree and how the values in it are read. Well-formed
 * documents must give a tree, while text nested too deeply, carrying a document type or holding no
 * XML must give null. The other tests run small tables through the integer, number, float and
 * binary readers, aiming at overflow, NaN, trailing letters and lengths the data cannot fill.
 */
#include "engine/settings/PresetDocument.h"

#include <gtest/gtest.h>

#include <limits>

using vexo::PresetDocument;

namespace
{
// Writes depth opening tags, then depth closing tags, so nested (60, ...) reaches 61 levels
// counting Preset itself. closeTag must match the element name in openTag.
juce::String nested (int depth, const juce::String& openTag, const juce::String& closeTag)
{
    return "<Preset>" + juce::String::repeatedString (openTag, depth)
         + juce::String::repeatedString (closeTag, depth) + "</Preset>";
}
} // namespace

TEST (PresetDocument, ParsesAPresetWithDeclarationCommentsAndCdata)
{
    // The comment leaves three tags open, the CDATA two, and the attribute contains "/>". A depth
    // count that scans the text has to step over all of these, or it misjudges this valid
    // document.
    const auto xml = PresetDocument::parse (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- <a><a><a> -->\r\n"
        "<Preset><ParameterSettings processor-id=\"x/>\"><Parameter id=\"0\" value=\"1.5\"/>"
        "<![CDATA[<b><b>]]></ParameterSettings></Preset>\r\n");

    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Preset");
    const auto* settings = PresetDocument::findChild (*xml, "PARAMETERSETTINGS");
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getStringAttribute ("processor-id"), "x/>");
    EXPECT_NE (settings->getChildByName ("Parameter"), nullptr);
    EXPECT_EQ (settings->getChildByName ("b"), nullptr);
    EXPECT_EQ (PresetDocument::findChild (*xml, "CustomData"), nullptr);
}

// The parser recurses once per level; a hostile document must not exhaust the stack.
TEST (PresetDocument, RefusesDocumentsNestedBeyondAnyPreset)
{
    EXPECT_NE (PresetDocument::parse (nested (60, "<a>", "</a>")), nullptr);
    EXPECT_EQ (PresetDocument::parse (nested (200000, "<a>", "</a>")), nullptr);
    // Quoted "/>" inside attributes does not close anything.
    EXPECT_EQ (PresetDocument::parse (nested (200000, "<a b=\"/>\" c='/>'>", "</a>")), nullptr);
    // Closing tags that never come still count as depth.
    EXPECT_EQ (PresetDocument::parse ("<Preset>" + juce::String::repeatedString ("<a>", 200000)), nullptr);
    // Self-closed elements do not nest.
    EXPECT_NE (PresetDocument::parse ("<Preset>" + juce::String::repeatedString ("<a/>", 5000) + "</Preset>"),
               nullptr);
}

// A document type declaration is where entities, and files named by them, would come from.
TEST (PresetDocument, RefusesDocumentTypesSoNoEntityIsRead)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    const auto preset = folder.getFile().getChildFile ("p.xml");
    ASSERT_TRUE (preset.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE Preset SYSTEM \"secret.txt\">\n"
                                         "<Preset name=\"&leak;\"><x>&leak;</x></Preset>\n"));

    EXPECT_EQ (PresetDocument::parseFile (preset), nullptr);
    EXPECT_EQ (PresetDocument::parse (preset.loadFileAsString()), nullptr);
    // TemporaryFile's own clean-up is a plain delete, which fails on a folder that still holds
    // p.xml.
    folder.getFile().deleteRecursively();
}

TEST (PresetDocument, RefusesWhatIsNoPresetFile)
{
    // TemporaryFile picks a path without creating anything, so the first parse meets a missing
    // file.
    juce::TemporaryFile file ("xml");
    EXPECT_EQ (PresetDocument::parseFile (file.getFile()), nullptr); // missing
    ASSERT_TRUE (file.getFile().replaceWithText ("not xml at all"));
    EXPECT_EQ (PresetDocument::parseFile (file.getFile()), nullptr);
    EXPECT_EQ (PresetDocument::parseFile (file.getFile().getParentDirectory()), nullptr);
    EXPECT_EQ (PresetDocument::parse (""), nullptr);
}

TEST (PresetDocument, IntegersReadLikePresetAttributes)
{
    struct Row { const char* text; int expected; };
    // White space and one sign may lead, then digits count up to the first other character:
    // "12abc" gives 12, but "- 4" gives 0 because a space follows the sign. Twenty nines clamp to
    // the int limit instead of wrapping.
    const Row rows[] = {
        { "3", 3 }, { "  +7", 7 }, { "\t-1", -1 }, { "12abc", 12 }, { "abc", 0 }, { "", 0 }, { "- 4", 0 },
        { "99999999999999999999", std::numeric_limits<int>::max() },
        { "-99999999999999999999", std::numeric_limits<int>::min() },
    };

    for (const auto& row : rows)
        EXPECT_EQ (PresetDocument::parseInteger (row.text), row.expected) << '"' << row.text << '"';
}

TEST (PresetDocument, FloatConversionStaysDefinedForAbsurdValues)
{
    EXPECT_EQ (PresetDocument::toFloat (0.1), 0.1f);
    // Casting a double beyond float's range is undefined in C++, so 1e300 must come back as the
    // largest finite float.
    EXPECT_EQ (PresetDocument::toFloat (1e300), std::numeric_limits<float>::max());
    EXPECT_EQ (PresetDocument::toFloat (-1e300), -std::numeric_limits<float>::max());
    EXPECT_TRUE (std::isnan (PresetDocument::toFloat (std::numeric_limits<double>::quiet_NaN())));
}

// Numbers come from files anyone may edit: read by a checked parser, never with undefined behaviour.
TEST (PresetDocument, NumbersReadLikePresetValues)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    struct Row { std::string text; bool read; double expected; };
    // The middle field is the expected return value. Text without digits still reads as 0, and
    // "1e+" as 1 because the unfinished exponent is dropped; NaN and the 5001-digit number are
    // refused.
    const Row rows[] = {
        { "-3.5", true, -3.5 }, { "2.5e2", true, 250.0 }, { "  +7dB", true, 7.0 }, { ".5", true, 0.5 },
        { "1.", true, 1.0 }, { "1e", true, 1.0 }, { "1e+", true, 1.0 }, { "2,5", true, 2.0 },
        { "abc", true, 0.0 }, { "", true, 0.0 }, { "-", true, 0.0 }, { "0x10", true, 0.0 },
        { "1e999999999999999999999999", true, infinity }, { "-1e999999999", true, -infinity },
        { "1e400", true, infinity }, { "1e-999999999", true, 0.0 }, { "INF", true, infinity },
        { "-infinity", true, -infinity }, { "nan", false, 0.0 }, { "-NaN", false, 0.0 },
        { "1" + std::string (5000, '0'), false, 0.0 },
    };

    for (const auto& row : rows)
    {
        // No row expects 12345, so a parse that reports success without writing its result fails
        // the comparison.
        double value = 12345.0;
        EXPECT_EQ (row.read, PresetDocument::parseNumber (juce::String (row.text), value)) << row.text.substr (0, 40);
        if (row.read)
        {
            EXPECT_EQ (row.expected, value) << row.text.substr (0, 40);
        }
    }
}

TEST (PresetDocument, BinaryDataIsCheckedBeforeAnythingIsAllocated)
{
    juce::MemoryBlock original;
    for (int index = 0; index < 1000; ++index)
        original.append (&index, 1);

    juce::MemoryBlock decoded;
    ASSERT_TRUE (PresetDocument::decodeBinaryData (original.toBase64Encoding(), decoded));
    EXPECT_EQ (decoded, original);
    // decoded still holds the 1000 bytes from above, so decoding an empty block has to clear it.
    ASSERT_TRUE (PresetDocument::decodeBinaryData (juce::MemoryBlock().toBase64Encoding(), decoded));
    EXPECT_TRUE (decoded.isEmpty());

    // A count larger than the text encodes (gigabytes, or beyond any integer) is refused, as is
    // anything that is no count.
    const char* const refused[] = {
        "4294967296.AAAA", "99999999999999999999999999.AAAA", "2147483647.A", "5.AAA", "-5.AAAA", "+5.AAAAAAA",
        " 5.AAAAAAA", ".AAAA", "AAAA", "", "5e3.AAAA",
    };

    // Each character carries 6 bits, so "5.AAA" holds 18 bits, two whole bytes, and cannot fill
    // five. In "+5.AAAAAAA" the 42 bits would suffice, which leaves the sign as the only reason to
    // refuse it.
    for (const auto* text : refused)
        EXPECT_FALSE (PresetDocument::decodeBinaryData (text, decoded)) << text;
}
