#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace vexo
{
/**
    A display component that a host window could dock: a title and placement data. Nothing in this
    system places displays by them yet; they travel with the component so a docking layout can.
*/
class DockableComponent : public juce::Component
{
public:
    DockableComponent();
    ~DockableComponent() override;

    juce::String title;
    int dockPosition = -1;     ///< the dock position in use; -1 while floating
    int dockOrder = 1;         ///< order among the components of one dock position
    int dockSizeWeight = 4;    ///< share of the dock's size
    std::set<int> allowedDockPositions;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DockableComponent)
};
} // namespace vexo
