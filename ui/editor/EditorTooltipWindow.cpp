/*
 * Answers the base tooltip window's query for a component's tip, where an empty string means that
 * nothing is shown.
 */
#include "ui/editor/EditorTooltipWindow.h"

namespace vexo
{
juce::String EditorTooltipWindow::getTipFor (juce::Component& component)
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || component.isCurrentlyBlockedByAnotherModalComponent())
        return {};

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        return client->getTooltip();
    return {};
}
} // namespace vexo
