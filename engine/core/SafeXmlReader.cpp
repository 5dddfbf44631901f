/*
 * Parses XML with expat into a juce::XmlElement tree and returns null for anything malformed, too
 * large, too deep or carrying a doctype or processing instruction. The three entry points end in
 * parseWithEncoding, which pairs one parser with one TreeBuilder for a single run. Expat then
 * calls the builder's static handlers, which find it through the user data pointer, keep a stack
 * of open elements and move each finished element to its parent. A refusal sets a flag that the
 * tree-building handlers check, stops the parser and discards what was built.
 */
#include "engine/core/SafeXmlReader.h"

#include "engine/core/Utf8Text.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace vexo
{
namespace
{
// Builds the tree from expat's callbacks without recursion: each open element collects its finished
// children and takes them in one go when it closes (appending one by one to the framework's element
// walks its whole child list each time).
class TreeBuilder
{
public:
    TreeBuilder (XML_Parser parserToUse, const SafeXmlReader::Limits& limitsToUse)
        : parser (parserToUse), limits (limitsToUse)
    {
        // Expat keeps this raw pointer, so the builder must stay at the same address until the
        // parse ends.
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
    }

    std::unique_ptr<juce::XmlElement> run (const char* data, std::size_t size)
    {
        // The INT_MAX test protects the cast below, as XML_Parse takes its length as an int.
        if (size > limits.maximumSize || size > static_cast<std::size_t> (INT_MAX))
            return nullptr;

        // XML_TRUE marks this as the last piece, so a document that breaks off in the middle is an
        // error rather than a wait for more.
        const auto status = XML_Parse (parser, data, static_cast<int> (size), XML_TRUE);

        if (status != XML_STATUS_OK || refused || ! openElements.empty())
            return nullptr;

        // root is a member, not a local, so it has to be moved explicitly.
        return std::move (root);
    }

private:
    // An element whose end tag has not arrived yet; it owns its finished children, text elements
    // included, in document order.
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    static TreeBuilder& from (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void refuse()
    {
        if (! refused)
        {
            refused = true;
            // XML_FALSE makes the stop final rather than resumable. Expat may still deliver a few
            // callbacks afterwards, which is why the handlers test refused first.
            XML_StopParser (parser, XML_FALSE);
        }
    }

    // Expat hands out UTF-8 of its own decoding; checked once more before the framework walks it.
    bool convert (const char* text, std::size_t length, juce::String& result)
    {
        if (! Utf8Text::isWellFormed (text, length))
        {
            refuse();
            return false;
        }

        result = juce::String::fromUTF8 (text, static_cast<int> (length));
        return true;
    }

    // Turns the text gathered since the last tag into one text child of the innermost open
    // element. Runs of nothing but white space, such as indentation between tags, are dropped;
    // white space around other text is kept.
    void flushText()
    {
        const bool onlyWhiteSpace = pendingText.find_first_not_of (" \t\r\n") == std::string::npos;

        if (! onlyWhiteSpace && ! openElements.empty())
        {
            juce::String text;
            if (convert (pendingText.data(), pendingText.size(), text))
                openElements.back().children.emplace_back (juce::XmlElement::createTextElement (text));
        }

        pendingText.clear();
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& builder = from (userData);

        if (builder.refused)
            return;

        // Text before this tag belongs to the parent, so it must be stored before the new element
        // goes on the stack.
        builder.flushText();

        int numAttributes = 0;
        // Expat passes names and values alternately, ended by a null pointer: two attributes fill
        // slots 0 to 3 and slot 4 is null.
        while (attributes[2 * numAttributes] != nullptr)
            ++numAttributes;

        // The stack holds the ancestors of the new element, so with a maximumDepth of 3 a third
        // level is accepted and a fourth refused.
        if (static_cast<int> (builder.openElements.size()) >= builder.limits.maximumDepth
            || numAttributes > builder.limits.maximumAttributesPerElement)
        {
            builder.refuse();
            return;
        }

        juce::String tagName;
        if (! builder.convert (name, std::strlen (name), tagName))
            return;

        auto element = std::make_unique<juce::XmlElement> (tagName);

        for (int index = 0; index < numAttributes; ++index)
        {
            juce::String attributeName, value;
            const auto* nameText = attributes[2 * index];
            const auto* valueText = attributes[2 * index + 1];

            if (! builder.convert (nameText, std::strlen (nameText), attributeName)
                || ! builder.convert (valueText, std::strlen (valueText), value))
                return;

            // Names cannot repeat here, because expat reports a duplicate attribute as an error.
            element->setAttribute (juce::Identifier (attributeName), value);
        }

        builder.openElements.push_back ({ std::move (element), {} });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& builder = from (userData);

        if (builder.refused || builder.openElements.empty())
            return;

        // Must run before the element leaves the stack, or its last text would land in the parent.
        builder.flushText();

        auto closing = std::move (builder.openElements.back());
        builder.openElements.pop_back();

        // Prepending from the last child to the first restores document order: c, b, a put in
        // front one after the other read a, b, c. release hands ownership to the element.
        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement (child->release());

        // An empty stack means the outermost element has just closed, and it becomes the result.
        if (builder.openElements.empty())
            builder.root = std::move (closing.element);
        else
            builder.openElements.back().children.push_back (std::move (closing.element));
    }

    static void XMLCALL characterData (void* userData, const XML_Char* text, int length)
    {
        auto& builder = from (userData);

        // Only collects: expat may split one run of text, for instance around line breaks or
        // character references, so the pieces are joined until the next tag.
        if (! builder.refused && ! builder.openElements.empty() && length > 0)
            builder.pendingText.append (text, static_cast<std::size_t> (length));
    }

    // None of our documents holds processing instructions; one that does was not written by us.
    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        from (userData).refuse();
    }

    // Refused as soon as the declaration starts: nothing of an internal subset, entity or external
    // reference is ever read.
    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        from (userData).refuse();
    }

    static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int,
                                           const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        from (userData).refuse();
    }

    XML_Parser parser;
    const SafeXmlReader::Limits limits;
    std::vector<OpenElement> openElements;
    std::unique_ptr<juce::XmlElement> root;
    std::string pendingText;
    bool refused = false;
};

std::unique_ptr<juce::XmlElement> parseWithEncoding (const char* encoding, const void* data, std::size_t size,
                                                     const SafeXmlReader::Limits& limits)
{
    if (data == nullptr || size == 0)
        return nullptr;

    // The deleter frees the parser on every way out. The builder is declared after it and so is
    // destroyed first, never holding a freed parser.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate (encoding), XML_ParserFree);

    if (parser == nullptr)
        return nullptr;

    TreeBuilder builder (parser.get(), limits);
    return builder.run (static_cast<const char*> (data), size);
}
} // namespace

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const juce::String& text, const Limits& limits)
{
    // The framework keeps its strings in UTF-8; that is what the parser is told, whatever the
    // document's declaration says.
    return parseWithEncoding ("UTF-8", text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parse (const void* data, std::size_t size, const Limits& limits)
{
    // With no encoding given, expat goes by the byte order mark or the XML declaration, and takes
    // UTF-8 when there is neither.
    return parseWithEncoding (nullptr, data, size, limits);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file, const Limits& limits)
{
    // Turns an oversized file away before any of it is read into memory.
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (limits.maximumSize))
        return nullptr;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return nullptr;

    // Read one byte beyond the limit, so a file that grew since its size was asked is still refused.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, static_cast<::ssize_t> (limits.maximumSize + 1));
    // The size limit is applied again to the bytes actually read, and an empty file gives null.
    return parse (data.getData(), data.getSize(), limits);
}
} // namespace vexo
