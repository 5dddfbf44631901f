#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vexo
{
/**
    Modal windows (message boxes, dialogs) that belong to one component of an editor and close with it.

    JUCE's asynchronous boxes and dialogs delete themselves only when they are answered. One left open when the
    editor closes stays on the desktop, modal for the whole process, so it blocks the module's other windows, and
    its code may be unloaded with the module. These windows are deleted after their answer or, at the latest,
    with this object (declare it after whatever their callbacks use). Message thread only.
*/
class OwnedModalWindows
{
public:
    OwnedModalWindows() = default;
    /** Closes every window; their callbacks are not called. */
    ~OwnedModalWindows();

    /** Shows the message box juce::AlertWindow::showAsync would show, from the associated component's look and
        feel, without a modal loop. onResult gets the button's result (the last button's is 0). */
    void showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int result)> onResult);

    /** Makes a window that is already on the desktop modal. onResult gets its modal result, after which the
        window is deleted; closing or hiding it ends its modal state (result 0). */
    void showModal (std::unique_ptr<juce::Component> window, std::function<void (int result)> onResult);

    /** Closes every window; their callbacks are not called. */
    void closeAll();

    /** The windows still open. */
    int getNumWindows() const noexcept { return static_cast<int> (windows.size()); }

private:
    void remove (const juce::Component* window);

    std::vector<std::unique_ptr<juce::Component>> windows;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OwnedModalWindows)
    JUCE_DECLARE_NON_COPYABLE (OwnedModalWindows)
};
} // namespace vexo
