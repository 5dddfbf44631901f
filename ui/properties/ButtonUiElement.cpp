/*
 * Builds a property row around a button whose text, icon and action come from a
 * ButtonRepresentation. The constructor copies the action and registers for clicks; a later click
 * runs that copy directly. The row neither reads nor writes the container, so applying or
 * refreshing the page leaves it alone.
 */
#include "ui/properties/ButtonUiElement.h"

#include "engine/core/ButtonRepresentation.h"

namespace vexo
{
ButtonUiElement::ButtonUiElement (PropertyEditor* ownerPage, PropertyContainer* containerToEdit,
                                  std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : BasePropertyUiElement (ownerPage, containerToEdit, std::move (representationToShow)),
      button (std::make_unique<IconButton> (juce::String(), juce::String())),
      showLabel (caption.isNotEmpty())
{
    int flags = 0;

    if (const auto* buttonRepresentation = dynamic_cast<const ButtonRepresentation*> (representation.get()))
    {
        if (! buttonRepresentation->buttonText.empty())
        {
            button->setButtonText (juce::String::fromUTF8 (buttonRepresentation->buttonText.c_str()));
            flags |= IconButton::showTextFlag;
        }

        if (buttonRepresentation->iconData != nullptr && buttonRepresentation->iconDataSize > 0)
        {
            button->setIcon (juce::Drawable::createFromImageData (buttonRepresentation->iconData,
                                                                  static_cast<size_t> (buttonRepresentation->iconDataSize)));
            flags |= 1; // marks an icon; drawing does not read it
        }

        action = buttonRepresentation->action;
    }

    button->setFlags (flags);
    button->addListener (this);
}

ButtonUiElement::~ButtonUiElement()
{
    button->removeListener (this);
}

juce::Component* ButtonUiElement::getEditorComponent()
{
    return button.get();
}

// Returning null makes PropertyEditor::layoutElements dock the button at the right end of the last
// labelled row, if there is one.
juce::Component* ButtonUiElement::getLabelComponent()
{
    return showLabel ? label.get() : nullptr;
}

void ButtonUiElement::buttonClicked (juce::Button*)
{
    // The action stays empty for other representation types, and calling an empty std::function
    // would throw.
    if (action)
        action();
}
} // namespace vexo
