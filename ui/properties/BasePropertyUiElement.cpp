/*
 * Holds the part that property rows share: it builds the caption label and decides whether an edit
 * is worth reporting. The base has no control, and its apply and refresh steps do nothing, so a
 * derived row overrides what it needs. Edits pass from the derived row through valueEdited to the
 * owning page; nothing is written to the container here.
 */
#include "ui/properties/BasePropertyUiElement.h"

#include "ui/properties/PropertyEditor.h"

#include <typeinfo>

namespace vexo
{
// The representation must not be null. Caption and id are read from the member, since the
// parameter is empty after the move; this relies on representation being declared before both.
BasePropertyUiElement::BasePropertyUiElement (PropertyEditor* ownerPage, PropertyContainer* containerToEdit,
                                              std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : owner (ownerPage),
      container (containerToEdit),
      representation (std::move (representationToShow)),
      caption (juce::String::fromUTF8 (representation->caption.c_str())),
      propertyId (representation->propertyId)
{
    if (caption.isEmpty())
        return;

    if (representation->getType() == BasePropertyRepresentation::headerType)
        label = std::make_unique<juce::Label> (caption, caption);
    else
        label = std::make_unique<juce::Label> (juce::String(), caption + ":");
}

BasePropertyUiElement::~BasePropertyUiElement() = default;

juce::Component* BasePropertyUiElement::getEditorComponent()
{
    return nullptr;
}

juce::Component* BasePropertyUiElement::getLabelComponent()
{
    return label.get();
}

void BasePropertyUiElement::applyValue() {}

void BasePropertyUiElement::updateFromContainer() {}

bool BasePropertyUiElement::haveSameValue (const Variant& a, const Variant& b)
{
    if (a.holds<juce::String>() || b.holds<juce::String>())
        return a.holds<juce::String>() && b.holds<juce::String>() && a.get<juce::String>() == b.get<juce::String>();

    // Both impl pointers are dereferenced below, so empty variants have to be settled first.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();

    return typeid (*a.impl) == typeid (*b.impl) && a.toBytes() == b.toBytes();
}

void BasePropertyUiElement::valueEdited (const Variant& value)
{
    if (value.isEmpty() || owner == nullptr)
        return;

    if (container == nullptr || ! container->hasProperty (propertyId)
        || ! haveSameValue (container->getProperty (propertyId), value))
        owner->elementValueEdited (propertyId, value);
}
} // namespace vexo
