/*
 * Checks an XML reader that builds the same element tree as the framework's parser but refuses
 * documents beyond set limits or with damage in them. Each document enters either as raw bytes,
 * whose encoding has to be worked out, or as a framework string that is already decoded, and
 * several tests take both ways and expect the same outcome. A refusal is a null result. The
 * helpers at the top build documents of a given depth, size or encoding, and the last test runs
 * many changed copies of one preset document through both ways.
 */
#include "engine/core/SafeXmlReader.h"
#include "engine/core/Utf8Text.h"
#include "tests/support/DamagedCopies.h"

#include <gtest/gtest.h>

#include <string>

using vexo::SafeXmlReader;

namespace
{
// The length is passed along with the pointer, so zero bytes inside a document reach the reader.
// Without explicit limits the reader's defaults apply.
std::unique_ptr<juce::XmlElement> parseBytes (const std::string& bytes, const SafeXmlReader::Limits& limits = SafeXmlReader::Limits())
{
    return SafeXmlReader::parse (bytes.data(), bytes.size(), limits);
}

std::string repeated (const std::string& piece, int count)
{
    std::string text;
    // Reserved up front because some tests repeat a piece hundreds of thousands of times.
    text.reserve (piece.size() * static_cast<std::size_t> (count));
    for (int index = 0; index < count; ++index)
        text += piece;
    return text;
}

std::string nested (int depth)
{
    return repeated ("<a>", depth) + repeated ("</a>", depth);
}

// Counts levels of elements and leaves text out: in <a><b>x</b></a> the text gives 0, b gives 1
// and a gives 2. It calls itself for each level, so it is meant for trees whose depth is already
// limited.
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;
    for (const auto* child : element.getChildIterator())
        deepest = std::max (deepest, depthOf (*child));
    return element.isTextElement() ? 0 : deepest + 1;
}

std::string utf16LittleEndian (const juce::String& text)
{
    // These two bytes are the byte-order mark for UTF-16 with the low byte first, the order in
    // which the loop writes each unit. Characters outside the basic plane are simply two units in
    // a row.
    std::string bytes = "\xff\xfe";
    const auto* units = text.toUTF16().getAddress();
    for (; *units != 0; ++units)
    {
        bytes += static_cast<char> (*units & 0xff);
        bytes += static_cast<char> (*units >> 8);
    }
    return bytes;
}

// The document is kept in three pieces so that it can also be put together without the loose text
// in the middle. Its elements are nested three deep, which the mutation test uses as its limit.
const std::string presetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!-- written by hand -->\r\n"
    "<Preset>\r\n"
    "  <ParameterSettings processor-id=\"328e1182-ba46-447d-8ebe2c5f209aaee6\" preset-name=\"Gr\xc3\xbcn &amp; &#x263A;\">\r\n"
    "    <Parameter id=\"0\" unit=\"dB\" value=\"-3.5\" name=\"Input gain\"/>\r\n"
    "    <Parameter id=\"3\" unit=\"ms\" value=\"2.5e2\" name=\"Release\"/>\r\n";
const std::string presetText = "    some <![CDATA[<text>]]> here\r\n";
const std::string presetTail =
    "  </ParameterSettings>\r\n"
    "  <CustomData><curve binaryData=\"3.3FVYY.\"/></CustomData>\r\n"
    "</Preset>\r\n";
const std::string presetDocument = presetHead + presetText + presetTail;
} // namespace

TEST (SafeXmlReader, BuildsTheTreeTheFrameworkWouldBuild)
{
    const auto withoutText = juce::String::fromUTF8 ((presetHead + presetTail).c_str());
    const auto plain = SafeXmlReader::parse (withoutText, {});
    // The framework's own parser supplies the expected tree, here for the document without loose
    // text.
    const auto expected = juce::parseXML (withoutText);
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (expected, nullptr);
    // The second argument asks that the order of attributes is compared too.
    EXPECT_TRUE (plain->isEquivalentTo (expected.get(), false)) << plain->toString();

    const auto xml = SafeXmlReader::parse (juce::String::fromUTF8 (presetDocument.c_str()), {});
    ASSERT_NE (xml, nullptr);
    const auto* settings = xml->getChildByName ("ParameterSettings");
    ASSERT_NE (settings, nullptr);
    // The first two bytes outside ASCII are a plain UTF-8 character, &amp; becomes & and the
    // reference &#x263A; becomes the three bytes e2 98 ba.
    EXPECT_EQ (settings->getStringAttribute ("preset-name"), juce::String::fromUTF8 ("Gr\xc3\xbcn & \xe2\x98\xba"));
    EXPECT_EQ (settings->getAttributeName (0), "processor-id"); // attributes keep their order
    // Text and CDATA between two tags are one text element (line ends normalised, as XML wants);
    // white space alone is none.
    ASSERT_EQ (settings->getNumChildElements(), 3);
    // The text begins with the line end after the last Parameter and ends with the indentation
    // before the closing tag. Each \r\n has become \n, and the angle brackets from the CDATA part
    // are ordinary characters.
    EXPECT_EQ (settings->getChildElement (2)->getText(), juce::String ("\n    some <text> here\n  "));
    // Only ParameterSettings and CustomData count; the line breaks around them add no text
    // elements.
    EXPECT_EQ (xml->getNumChildElements(), 2);

    // The same document as UTF-16 bytes with their mark, and as bytes, reads the same.
    const auto fromUtf16 = parseBytes (utf16LittleEndian (juce::String::fromUTF8 (presetDocument.c_str()).replace ("UTF-8", "UTF-16")));
    ASSERT_NE (fromUtf16, nullptr);
    EXPECT_TRUE (fromUtf16->isEquivalentTo (xml.get(), false));
    const auto fromBytes = parseBytes (presetDocument);
    ASSERT_NE (fromBytes, nullptr);
    EXPECT_TRUE (fromBytes->isEquivalentTo (xml.get(), false));

    // A declared Latin-1 document is decoded; text is read as the Unicode it holds, whatever it declares.
    const auto latin1 = parseBytes ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xe9\"/>");
    ASSERT_NE (latin1, nullptr);
    EXPECT_EQ (latin1->getStringAttribute ("b"), juce::String::fromUTF8 ("\xc3\xa9"));
    // The string is already decoded, so its declaration must be ignored. Obeying it would decode
    // the character a second time and yield two wrong ones.
    const auto declared = SafeXmlReader::parse (juce::String::fromUTF8 ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xc3\xa9\"/>"), {});
    ASSERT_NE (declared, nullptr);
    EXPECT_EQ (declared->getStringAttribute ("b"), juce::String::fromUTF8 ("\xc3\xa9"));
}

// Each limit is tried at the last value that passes and at the first that fails.
TEST (SafeXmlReader, LimitsHoldExactly)
{
    SafeXmlReader::Limits limits;
    limits.maximumDepth = 64;
    EXPECT_NE (parseBytes (nested (64), limits), nullptr);
    EXPECT_EQ (parseBytes (nested (65), limits), nullptr);

    std::string attributes;
    // Gives a0 to a63, 64 attributes with different names, so that the refusal of one more cannot
    // come from a duplicate name.
    for (int index = 0; index < 64; ++index)
        attributes += " a" + std::to_string (index) + "=\"\"";
    EXPECT_NE (parseBytes ("<a" + attributes + "/>", limits), nullptr);
    EXPECT_EQ (parseBytes ("<a" + attributes + " last=\"\"/>", limits), nullptr);

    const std::string document = "<a>" + std::string (100, 'x') + "</a>";
    // The document is 3 + 100 + 4 = 107 bytes long. A limit of 107 lets it pass and 106 refuses
    // it, for bytes and for text alike.
    limits.maximumSize = document.size();
    EXPECT_NE (parseBytes (document, limits), nullptr);
    EXPECT_NE (SafeXmlReader::parse (juce::String (document), limits), nullptr);
    limits.maximumSize = document.size() - 1;
    EXPECT_EQ (parseBytes (document, limits), nullptr);
    EXPECT_EQ (SafeXmlReader::parse (juce::String (document), limits), nullptr);

    // Many siblings are no depth: a long flat document reads in linear time.
    const auto flat = parseBytes ("<a>" + repeated ("<b x=\"1\"/>", 200000) + "</a>");
    ASSERT_NE (flat, nullptr);
    EXPECT_EQ (flat->getNumChildElements(), 200000);
}

TEST (SafeXmlReader, RefusesDamagedAndHostileDocuments)
{
    // 350 000 levels inside the root. Two rows below put it behind a document type or a quote that
    // is never closed, where the tags are not elements at all, so the depth limit alone cannot be
    // what stops them.
    const std::string megabyteDeep = "<Preset>" + repeated ("<a>", 350000) + repeated ("</a>", 350000) + "</Preset>";
    const std::string aMillion = repeated ("<a>", 200000);

    struct Row { const char* what; std::string document; bool asBytesOnly = false; };
    // The rows cover extreme nesting, constructs the reader does not accept, broken encodings and
    // documents that are not well formed. The row with a zero character passes its length of 8,
    // because the string would otherwise end at the zero.
    const Row rows[] = {
        { "nested 200 000 deep", nested (200000) },
        { "200 000 opened, never closed", aMillion },
        { "processing instruction in an element", "<Preset><ParameterSettings><?pi?>x</ParameterSettings></Preset>" },
        { "processing instruction in the properties root", "<PROPERTIES><?pi?><VALUE name=\"a\" val=\"b\"/></PROPERTIES>" },
        { "processing instruction before the root", "<?xml-stylesheet href=\"a\"?><a/>" },
        { "document type with an unclosed subset", "<!DOCTYPE Preset [" + megabyteDeep },
        { "unbalanced quote in an attribute", "<Preset a=\"x>" + megabyteDeep },
        { "external entity", "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a>&x;</a>" },
        { "entity expansion", "<!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;\">]><a>&y;&y;</a>" },
        { "undeclared entity", "<a>&leak;</a>" },
        { "cut inside a multi-byte character", "<PROPERTIES><VALUE name=\"UI-Language\" val=\"d\xc3", true },
        { "broken multi-byte character inside an element", "<a>\xc3(</a>", true },
        { "surrogate in UTF-8", "<a>\xed\xa0\x80</a>", true },
        { "zero character", std::string ("<a>\0</a>", 8), true },
        { "character reference to zero", "<a>&#0;</a>" },
        { "encoding nobody knows", "<?xml version=\"1.0\" encoding=\"EBCDIC-XX\"?><a/>", true },
        { "two roots", "<a/><b/>" },
        { "mismatched end tag", "<a><b></a></b>" },
        { "duplicate attribute", "<a x=\"1\" x=\"2\"/>" },
        { "only a byte-order mark", "\xef\xbb\xbf" },
        { "not XML", "this is not xml" },
        { "empty", "" },
    };

    // Rows marked as bytes only are damage of the encoding, which a framework string cannot hold; as
    // text the encoding a document declares is ignored.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        EXPECT_EQ (parseBytes (row.document), nullptr);
        if (! row.asBytesOnly)
        {
            // The byte count is passed explicitly and does not rely on a terminating zero.
            EXPECT_EQ (SafeXmlReader::parse (juce::String::fromUTF8 (row.document.data(), (int) row.document.size()), {}), nullptr);
        }
    }
}

TEST (SafeXmlReader, MutationsOfADocumentAreRefusedOrReadWithinTheLimits)
{
    auto copies = vexo::test::damagedCopiesOf (presetDocument);
    const auto inserted = vexo::test::copiesWithInsertionsOf (presetDocument, 512);
    copies.insert (copies.end(), inserted.begin(), inserted.end());

    SafeXmlReader::Limits limits;
    // Exactly the depth of the unchanged document, so a copy that gains a level must be refused.
    limits.maximumDepth = 3;
    int read = 0;

    for (const auto& copy : copies)
    {
        // Each copy is read twice, as bytes and as text, and the two results may differ: damage to
        // the encoding can be refused in one form and repaired on the way to the other.
        std::unique_ptr<juce::XmlElement> results[] = { parseBytes (copy, limits),
                                                        SafeXmlReader::parse (vexo::Utf8Text::toJuceString (copy), limits) };
        for (const auto& xml : results)
        {
            // A refusal is a valid outcome for a changed copy.
            if (xml == nullptr)
                continue;

            ++read;
            EXPECT_LE (depthOf (*xml), 3);
            // Whatever was accepted has to come out as well-formed UTF-8 when it is written again,
            // so that no broken character slips through.
            EXPECT_TRUE (vexo::Utf8Text::isWellFormed (xml->toString().toStdString()));
        }
    }

    // Changes inside texts and attribute values leave a readable document: both outcomes were met.
    EXPECT_GT (read, 0);
    // Two reads per copy set the upper bound. Staying below it shows that at least one was
    // refused, and the check before it that at least one was read, so neither branch of the loop
    // went untested.
    EXPECT_LT (read, 2 * static_cast<int> (copies.size()));
}
