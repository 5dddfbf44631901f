#include "engine/settings/PresetDocument.h"

#include <gtest/gtest.h>

#include <limits>

using vexo::PresetDocument;

namespace
{
juce::String nested (int depth, const juce::String& openTag, const juce::String& closeTag)
{
    return "<Preset>" + juce::String::repeatedString (openTag, depth)
         + juce::String::repeatedString (closeTag, depth) + "</Preset>";
}
} // namespace

TEST (PresetDocument, ParsesAPresetWithDeclarationCommentsAndCdata)
{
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

TEST (PresetDocument, NeverReadsFilesNamedByEntities)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    const auto secret = folder.getFile().getChildFile ("secret.txt");
    ASSERT_TRUE (secret.replaceWithText ("SECRET"));
    const auto preset = folder.getFile().getChildFile ("p.xml");
    ASSERT_TRUE (preset.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE Preset SYSTEM \"secret.txt\">\n"
                                         "<Preset name=\"&leak;\"><x>&leak;</x></Preset>\n"));

    const auto xml = PresetDocument::parseFile (preset);
    folder.getFile().deleteRecursively();

    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->toString().contains ("SECRET"));
}

TEST (PresetDocument, RefusesWhatIsNoPresetFile)
{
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
    EXPECT_EQ (PresetDocument::toFloat (1e300), std::numeric_limits<float>::max());
    EXPECT_EQ (PresetDocument::toFloat (-1e300), -std::numeric_limits<float>::max());
    EXPECT_TRUE (std::isnan (PresetDocument::toFloat (std::numeric_limits<double>::quiet_NaN())));
}
