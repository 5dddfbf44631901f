/*
 * Helpers for driving property pages in tests. A test registers the listener on a page, changes a
 * control, lets the message loop run, and then reads the recorded edits and apply count; the two
 * accessors turn a row's generic components into the concrete control or caption text.
 */
#pragma once

#include "ui/properties/PropertyEditor.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace vexo::test
{
/** Records what a page tells its listeners. */
class RecordingPageListener : public PropertyPageComponent::Listener
{
public:
    struct Edit
    {
        int propertyId;
        Variant value;
    };

    void propertiesApplied (PropertyPageComponent*, PropertyContainer&) override { ++appliedCount; }
    void propertyValueEdited (PropertyPageComponent*, int propertyId, const Variant& value) override
    {
        // Appended in order of arrival, so edits[0] is the oldest one since the last clear().
        edits.push_back ({ propertyId, value });
    }

    int appliedCount = 0;
    std::vector<Edit> edits;
};

/** Runs the messages the controls posted (text changes, asynchronous combo box changes, clicks). */
inline void pumpMessages()
{
    // Blocks for about 30 ms, so messages posted by other messages in that time run too.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

template <typename Control>
Control& controlOf (const std::shared_ptr<BasePropertyUiElement>& element)
{
    // The cast also gives null for a row without a control, so that case throws as well.
    auto* control = dynamic_cast<Control*> (element->getEditorComponent());
    if (control == nullptr)
        throw std::runtime_error ("the row has another control");
    return *control;
}

inline juce::String labelTextOf (const std::shared_ptr<BasePropertyUiElement>& element)
{
    auto* label = dynamic_cast<juce::Label*> (element->getLabelComponent());
    return label != nullptr ? label->getText() : juce::String ("<no label>");
}
} // namespace vexo::test
