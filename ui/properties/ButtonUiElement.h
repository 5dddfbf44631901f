#pragma once

#include "ui/IconButton.h"
#include "ui/properties/BasePropertyUiElement.h"

#include <functional>

namespace vexo
{
/** A button that runs the representation's action; it edits no value. Its caption label shows only when
    the caption is not empty. */
class ButtonUiElement : public BasePropertyUiElement,
                        private juce::Button::Listener
{
public:
    ButtonUiElement (PropertyEditor* owner, PropertyContainer* container,
                     std::shared_ptr<BasePropertyRepresentation> representation);
    ~ButtonUiElement() override;

    juce::Component* getEditorComponent() override;
    juce::Component* getLabelComponent() override;

private:
    void buttonClicked (juce::Button* clickedButton) override;

    std::function<void()> action;
    std::unique_ptr<IconButton> button;
    bool showLabel;
};
} // namespace vexo
