#pragma once

#include "engine/core/MultipleChoiceBase.h"
#include "ui/properties/BasePropertyUiElement.h"

namespace vexo
{
/** A combo box of the representation's choices; item id i stands for choice i (an empty choice text
    leaves its id without item). */
class MultipleChoiceUiElement : public BasePropertyUiElement,
                                private juce::ComboBox::Listener
{
public:
    MultipleChoiceUiElement (PropertyEditor* owner, PropertyContainer* container,
                             std::shared_ptr<BasePropertyRepresentation> representation);
    ~MultipleChoiceUiElement() override;

    juce::Component* getEditorComponent() override;
    void applyValue() override;
    void updateFromContainer() override;

private:
    void comboBoxChanged (juce::ComboBox* comboBoxThatHasChanged) override;

    MultipleChoiceBase* choiceRepresentation;
    std::unique_ptr<juce::ComboBox> comboBox;
};
} // namespace vexo
