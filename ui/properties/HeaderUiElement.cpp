#include "ui/properties/HeaderUiElement.h"

#include "ui/BaseTheme.h"

namespace vexo
{
HeaderUiElement::HeaderUiElement (PropertyEditor* ownerPage, PropertyContainer* containerToEdit,
                                  std::shared_ptr<BasePropertyRepresentation> representationToShow)
    : BasePropertyUiElement (ownerPage, containerToEdit, std::move (representationToShow))
{
    if (label == nullptr)
        return;

    // Font heights follow the theme's font scale (larger for the Chinese and Japanese scripts).
    auto* theme = dynamic_cast<BaseTheme*> (&label->getLookAndFeel());
    const float fontScale = theme != nullptr ? theme->getFontScale() : 1.0f;

    label->setFont (juce::Font (16.0f * fontScale, juce::Font::bold));
    label->setColour (juce::Label::textColourId,
                      label->findColour (BaseTheme::windowColourId).contrasting (1.0f));
}
} // namespace vexo
