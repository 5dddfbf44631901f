#pragma once

#include "ui/properties/BasePropertyUiElement.h"

namespace vexo
{
/**
    A value edited as text: an editable combo box when the representation offers suggestions, else a text
    field. The text form follows the type the container stores (bool, double, float, int, juce::String,
    std::string); numbers are written and read in the C locale whatever the process locale is.
*/
class TextEditorUiElement : public BasePropertyUiElement,
                            private juce::ComboBox::Listener,
                            private juce::TextEditor::Listener
{
public:
    TextEditorUiElement (PropertyEditor* owner, PropertyContainer* container,
                         std::shared_ptr<BasePropertyRepresentation> representation);
    ~TextEditorUiElement() override;

    juce::Component* getEditorComponent() override;
    void applyValue() override;
    void updateFromContainer() override;

    /** The stored value as text; "" when absent or of a type without a text form here. */
    juce::String getValueText() const;

    /** The text as a value of the stored type; empty when nothing (or an unknown type) is stored. */
    Variant parseValueText (const juce::String& text) const;

    /** Six significant digits, general notation, always with a decimal point (7.0 gives "7"). */
    static juce::String formatNumber (double value);

private:
    void comboBoxChanged (juce::ComboBox* comboBoxThatHasChanged) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    juce::String getControlText() const;

    std::unique_ptr<juce::ComboBox> comboBox;
    std::unique_ptr<juce::TextEditor> textEditor;
};
} // namespace vexo
