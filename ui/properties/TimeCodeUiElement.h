#pragma once

#include "engine/core/TimeCodeRepresentation.h"
#include "ui/properties/BasePropertyUiElement.h"
#include "ui/properties/TimeCodeFormat.h"

namespace vexo
{
/** A 64-bit sample position (int64 or uint64) edited as hh:mm:ss:mmm at the representation's rate. */
class TimeCodeUiElement : public BasePropertyUiElement,
                          private juce::TextEditor::Listener
{
public:
    TimeCodeUiElement (PropertyEditor* owner, PropertyContainer* container,
                       std::shared_ptr<BasePropertyRepresentation> representation);
    ~TimeCodeUiElement() override;

    juce::Component* getEditorComponent() override;
    void applyValue() override;
    void updateFromContainer() override;

    /** The stored position as time code; "" when none is stored. A uint64 is shown by its 64 bits taken
        as int64. */
    juce::String getValueText() const;

    /** The text as a position of the stored type; empty when it does not read or nothing is stored. */
    Variant parseValueText (const juce::String& text) const;

private:
    void textEditorTextChanged (juce::TextEditor& editor) override;

    double getSampleRate() const noexcept;

    std::unique_ptr<juce::TextEditor> textEditor;
    std::shared_ptr<TimeCodeRepresentation> timeCodeRepresentation;
    TimeCodeFormat format;
};
} // namespace vexo
