#pragma once

#include "engine/core/BasePropertyRepresentation.h"
#include "engine/core/PropertyContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vexo
{
class PropertyEditor;

/**
    One row of a property page: a caption label and one editing control for one property representation.

    Not a component itself: the row owns its controls and the page adds them as its children and places
    them. The row shows the container's value, reports edits that differ from it to the page, and writes
    its control's value back when the page applies. Message thread only.
*/
class BasePropertyUiElement
{
public:
    BasePropertyUiElement (PropertyEditor* owner, PropertyContainer* container,
                           std::shared_ptr<BasePropertyRepresentation> representation);
    virtual ~BasePropertyUiElement();

    /** The editing control, or none. */
    virtual juce::Component* getEditorComponent();

    /** The caption label, or none. */
    virtual juce::Component* getLabelComponent();

    /** Writes the control's value into the container with notification. */
    virtual void applyValue();

    /** Shows the container's current value without reporting an edit. */
    virtual void updateFromContainer();

    /** Tells the page about an edited value unless it is empty or equal to the stored one. */
    void valueEdited (const Variant& value);

    int getPropertyId() const noexcept { return propertyId; }
    const juce::String& getCaption() const noexcept { return caption; }

    /** True when both hold a value of the same type and the same content (the stored bytes, or the text
        for juce::String, which has no byte form). */
    static bool haveSameValue (const Variant& a, const Variant& b);

protected:
    PropertyEditor* owner;
    PropertyContainer* container;
    std::shared_ptr<BasePropertyRepresentation> representation;
    juce::String caption;
    std::unique_ptr<juce::Label> label;
    int propertyId;

private:
    JUCE_DECLARE_NON_COPYABLE (BasePropertyUiElement)
};
} // namespace vexo
