/*
 * Shows a 64-bit position as time code and turns typed text back into one. Stored values reach the
 * editor through getValueText; text returns through parseValueText, whose result goes to
 * valueEdited on each text change and to the container in applyValue. Both directions use the same
 * format and sample rate.
 */
#include "ui/properties/TimeCodeUiElement.h"

#include "ui/properties/PropertyEditor.h"

namespace vexo
{
// The argument is moved into the base, so the cast reads the base's member. A representation of
// another type leaves timeCodeRepresentation null and the rate 0.
TimeCodeUiElement::TimeCodeUiElement (PropertyEditor* ownerPage, PropertyContainer* containerToEdit,
                                      std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : BasePropertyUiElement (ownerPage, containerToEdit, std::move (representationToShow)),
      textEditor (std::make_unique<juce::TextEditor> (juce::String())),
      timeCodeRepresentation (std::dynamic_pointer_cast<TimeCodeRepresentation> (representation))
{
    if (owner != nullptr)
        textEditor->addKeyListener (owner);
    textEditor->addListener (this);
    textEditor->setText (getValueText(), false);
}

TimeCodeUiElement::~TimeCodeUiElement()
{
    textEditor->removeListener (this);
    if (owner != nullptr)
        textEditor->removeKeyListener (owner);
}

juce::Component* TimeCodeUiElement::getEditorComponent()
{
    return textEditor.get();
}

double TimeCodeUiElement::getSampleRate() const noexcept
{
    return timeCodeRepresentation != nullptr ? timeCodeRepresentation->sampleRate : 0.0;
}

juce::String TimeCodeUiElement::getValueText() const
{
    if (container == nullptr)
        return {};

    if (container->isPropertyOfType<int64_t> (propertyId))
        return formatTimeCode (format, container->getProperty<int64_t> (propertyId), getSampleRate());
    if (container->isPropertyOfType<uint64_t> (propertyId))
        return formatTimeCode (format, static_cast<int64_t> (container->getProperty<uint64_t> (propertyId)), getSampleRate());

    return {};
}

Variant TimeCodeUiElement::parseValueText (const juce::String& text) const
{
    if (container == nullptr)
        return {};

    const bool storesSigned = container->isPropertyOfType<int64_t> (propertyId);
    const bool storesUnsigned = container->isPropertyOfType<uint64_t> (propertyId);
    int64_t position = 0;

    if (! (storesSigned || storesUnsigned) || ! parseTimeCode (text, format, position, getSampleRate()))
        return {};

    // Separate returns keep the Variant in the stored type; a conditional expression would turn
    // both into uint64_t.
    if (storesSigned)
        return position;
    return static_cast<uint64_t> (position);
}

void TimeCodeUiElement::updateFromContainer()
{
    textEditor->setText (getValueText(), false);
}

void TimeCodeUiElement::applyValue()
{
    const auto value = parseValueText (textEditor->getText());

    // Unreadable text leaves the property as it was. A null container also ends here, since
    // parseValueText gives an empty Variant for it.
    if (! value.isEmpty())
        container->setProperty (propertyId, value, true);
}

void TimeCodeUiElement::textEditorTextChanged (juce::TextEditor&)
{
    valueEdited (parseValueText (textEditor->getText()));
}
} // namespace vexo
