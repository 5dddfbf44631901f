/*
 * Builds and tears down the dockable base, giving it an empty component name.
 */
#include "limiter_ui/DockableComponent.h"

namespace vexo
{
DockableComponent::DockableComponent()
    : juce::Component (juce::String())
{
}

DockableComponent::~DockableComponent() = default;
} // namespace vexo
