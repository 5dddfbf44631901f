#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexo
{
/**
    The editor's tooltip window: it shows the tip of the control under the mouse from the first hover.

    JUCE's own window shows tips only while its process counts as the foreground one. A plug-in's copy of JUCE
    lives inside the host's process and window: on X11 it counts as foreground only after one of its own windows
    had the keyboard focus, so a freshly opened editor showed no tip until the user clicked into it. The window
    only asks about components in the editor's own window under the mouse, so the hover is reason enough.
*/
class EditorTooltipWindow : public juce::TooltipWindow
{
public:
    explicit EditorTooltipWindow (juce::Component* parent) : juce::TooltipWindow (parent) {}

    /** The component's tip unless a mouse button is down or a modal window blocks it; no foreground check. */
    juce::String getTipFor (juce::Component& component) override;
};
} // namespace vexo
