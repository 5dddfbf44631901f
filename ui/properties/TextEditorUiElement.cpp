/*
 * Turns a stored property into editable text and the text back into a value of the stored type,
 * asking the container which type that is. The constructor builds exactly one of two controls, and
 * later code chooses its path by which pointer is set. Stored values reach the control through
 * updateFromContainer; the control's text comes back through parseValueText, which feeds both the
 * edit reports and applyValue. An empty Variant on the way back means that there is nothing to
 * store.
 */
#include "ui/properties/TextEditorUiElement.h"

#include "engine/core/TextEditorRepresentation.h"
#include "ui/properties/PropertyEditor.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace vexo
{
namespace
{
/** Read like atoi (leading blanks, sign, the longest digit run, 0 when there is none); a number beyond the
    int range gives no value instead of a wrapped one. */
Variant readInt32 (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const char* const start = utf8.c_str();
    char* end = nullptr;
    // strtoll sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise make a good number look too large.
    errno = 0;
    const long long parsed = std::strtoll (start, &end, 10);

    if (end == start)
        return 0;

    // The parse is wider than int so that the excess can be seen: "3000000000" fits in long long
    // but not in int and gives an empty Variant, while "12abc" stops at the letter and gives 12.
    if (errno == ERANGE || parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max())
        return {};

    return static_cast<int> (parsed);
}
} // namespace

TextEditorUiElement::TextEditorUiElement (PropertyEditor* ownerPage, PropertyContainer* containerToEdit,
                                          std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : BasePropertyUiElement (ownerPage, containerToEdit, std::move (representationToShow))
{
    // A kind-1 row may come without the text representation: a plain, editable field then.
    const auto* textRepresentation = dynamic_cast<const TextEditorRepresentation*> (representation.get());

    if (textRepresentation != nullptr && ! textRepresentation->suggestions.empty())
    {
        comboBox = std::make_unique<juce::ComboBox> (juce::String());
        comboBox->setEditableText (true);

        // Item ids start at 1 because a ComboBox reserves 0 for "nothing selected".
        int itemId = 1;
        for (const auto& suggestion : textRepresentation->suggestions)
            comboBox->addItem (juce::String::fromUTF8 (suggestion.c_str()), itemId++); // an empty text adds nothing

        if (owner != nullptr)
            comboBox->addKeyListener (owner);
        comboBox->addListener (this);
    }
    else
    {
        textEditor = std::make_unique<juce::TextEditor> (juce::String());

        if (owner != nullptr)
            textEditor->addKeyListener (owner);
        textEditor->setReadOnly (textRepresentation != nullptr && textRepresentation->readOnly);
        textEditor->addListener (this);
    }

    // Runs last because it fills the control built above. The listeners are already attached by
    // then, so updateFromContainer has to choose how each control notifies.
    updateFromContainer();
}

TextEditorUiElement::~TextEditorUiElement()
{
    // The owner and this row were registered as raw pointers, so both are taken off while the
    // control still exists.
    if (comboBox != nullptr)
    {
        comboBox->removeListener (this);
        if (owner != nullptr)
            comboBox->removeKeyListener (owner);
    }

    if (textEditor != nullptr)
    {
        textEditor->removeListener (this);
        if (owner != nullptr)
            textEditor->removeKeyListener (owner);
    }
}

juce::Component* TextEditorUiElement::getEditorComponent()
{
    return comboBox != nullptr ? static_cast<juce::Component*> (comboBox.get()) : textEditor.get();
}

juce::String TextEditorUiElement::formatNumber (double value)
{
    // juce::String (double) streams in the process's global locale, which may write a decimal comma.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << value;
    return stream.str();
}

juce::String TextEditorUiElement::getValueText() const
{
    if (container == nullptr)
        return {};

    // The order and set of types here mirror parseValueText; a type added to one needs its
    // counterpart in the other, or its text cannot be read back.
    if (container->isPropertyOfType<bool> (propertyId))
        return juce::translate (container->getProperty<bool> (propertyId) ? "On" : "Off");
    if (container->isPropertyOfType<double> (propertyId))
        return formatNumber (container->getProperty<double> (propertyId));
    if (container->isPropertyOfType<float> (propertyId))
        return formatNumber (static_cast<double> (container->getProperty<float> (propertyId)));
    if (container->isPropertyOfType<int> (propertyId))
        return juce::String (container->getProperty<int> (propertyId));
    if (container->isPropertyOfType<juce::String> (propertyId))
        return container->getProperty<juce::String> (propertyId);
    if (container->isPropertyOfType<std::string> (propertyId))
        return juce::String::fromUTF8 (container->getProperty<std::string> (propertyId).c_str());

    return {};
}

Variant TextEditorUiElement::parseValueText (const juce::String& text) const
{
    if (container == nullptr)
        return {};

    // Compares with the same translated word that getValueText shows; any other text, "1" and
    // "true" included, reads as false.
    if (container->isPropertyOfType<bool> (propertyId))
        return text.equalsIgnoreCase (juce::translate ("On"));
    if (container->isPropertyOfType<double> (propertyId))
        return text.getDoubleValue();
    if (container->isPropertyOfType<float> (propertyId))
        return static_cast<float> (text.getDoubleValue());
    if (container->isPropertyOfType<int> (propertyId))
        return readInt32 (text);
    if (container->isPropertyOfType<juce::String> (propertyId))
        return text;
    if (container->isPropertyOfType<std::string> (propertyId))
        return text.toStdString();

    return {};
}

juce::String TextEditorUiElement::getControlText() const
{
    return comboBox != nullptr ? comboBox->getText() : textEditor->getText();
}

void TextEditorUiElement::updateFromContainer()
{
    if (textEditor != nullptr)
    {
        // The false argument suppresses the change message, so a refresh from the container is not
        // reported as a user edit.
        textEditor->setText (getValueText(), false);
        return;
    }

    if (container != nullptr && container->hasProperty (propertyId))
    {
        const auto stored = container->getProperty (propertyId);

        for (int index = 0; index < comboBox->getNumItems(); ++index)
        {
            // Compares parsed values instead of texts, so a stored double 0.5 selects a suggestion
            // written "0.50" and keeps that spelling on show. The first matching item wins.
            if (haveSameValue (parseValueText (comboBox->getItemText (index)), stored))
            {
                // The change message finds the value unchanged and reports nothing.
                comboBox->setSelectedId (comboBox->getItemId (index), juce::sendNotificationAsync);
                return;
            }
        }
    }

    // Reached when no suggestion matches or nothing is stored; the value then appears as free text
    // with no item behind it.
    comboBox->setText (getValueText(), juce::dontSendNotification);
}

void TextEditorUiElement::applyValue()
{
    const auto value = parseValueText (getControlText());

    // An int beyond its range, or a property that is not stored, parses to an empty Variant; the
    // container then keeps what it has.
    if (! value.isEmpty() && container != nullptr)
        container->setProperty (propertyId, value, true);
}

void TextEditorUiElement::comboBoxChanged (juce::ComboBox*)
{
    // Reports the edit through the base class and writes nothing; the container changes only in
    // applyValue. Picking an item and typing text both end here.
    valueEdited (parseValueText (comboBox->getText()));
}

void TextEditorUiElement::textEditorTextChanged (juce::TextEditor&)
{
    valueEdited (parseValueText (textEditor->getText()));
}
} // namespace vexo
