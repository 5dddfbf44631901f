/*
 * Presents a property as a combo box. The constructor fills the list, selects the stored choice
 * and only then listens for changes. A user's pick is converted to a value and reported to the
 * page, while the container is written only when applyValue runs.
 */
#include "ui/properties/MultipleChoiceUiElement.h"

namespace vexo
{
MultipleChoiceUiElement::MultipleChoiceUiElement (PropertyEditor* ownerPage, PropertyContainer* containerToEdit,
                                                  std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : BasePropertyUiElement (ownerPage, containerToEdit, std::move (representationToShow)),
      choiceRepresentation (dynamic_cast<MultipleChoiceBase*> (representation.get())),
      comboBox (std::make_unique<juce::ComboBox> (juce::String()))
{
    jassert (choiceRepresentation != nullptr);

    if (choiceRepresentation != nullptr)
    {
        // JUCE keeps item id 0 for no selection, so ids count from 1. The id advances even past an
        // empty text: choices A, empty, C give ids 1 and 3.
        int itemId = 1;
        for (const auto& choice : choiceRepresentation->choices)
            comboBox->addItem (juce::String::fromUTF8 (choice.text.c_str()), itemId++); // an empty text adds nothing
    }

    updateFromContainer();
    comboBox->addListener (this);
}

MultipleChoiceUiElement::~MultipleChoiceUiElement()
{
    comboBox->removeListener (this);
}

juce::Component* MultipleChoiceUiElement::getEditorComponent()
{
    return comboBox.get();
}

void MultipleChoiceUiElement::applyValue()
{
    if (choiceRepresentation == nullptr || container == nullptr)
        return;

    // An empty value means there is nothing to write, so the stored property stays as it is.
    const auto value = choiceRepresentation->getChoiceValue (comboBox->getSelectedId());

    if (! value.isEmpty())
        container->setProperty (propertyId, value, true);
}

void MultipleChoiceUiElement::updateFromContainer()
{
    if (choiceRepresentation != nullptr && container != nullptr)
        comboBox->setSelectedId (choiceRepresentation->getSelectedIndex (*container), juce::dontSendNotification);
}

void MultipleChoiceUiElement::comboBoxChanged (juce::ComboBox*)
{
    if (choiceRepresentation == nullptr)
        return;

    const auto value = choiceRepresentation->getChoiceValue (comboBox->getSelectedId());

    if (! value.isEmpty())
        valueEdited (value);
}
} // namespace vexo
