/*
 * Keeps modal windows alive in a list until they are answered or closed by their owner. A message
 * box is built first and then takes the same path as any other window through showModal. Windows
 * still open when the owner closes them are deleted without their result handlers being called.
 */
#include "ui/editor/OwnedModalWindows.h"

#include <algorithm>

namespace vexo
{
OwnedModalWindows::~OwnedModalWindows()
{
    closeAll();
}

void OwnedModalWindows::closeAll()
{
    windows.clear();
}

void OwnedModalWindows::showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int result)> onResult)
{
    auto* associated = options.getAssociatedComponent();
    auto& boxLookAndFeel = associated != nullptr ? associated->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    std::unique_ptr<juce::Component> box (boxLookAndFeel.createAlertWindow (
        options.getTitle(), options.getMessage(), options.getButtonText (0), options.getButtonText (1),
        options.getButtonText (2), options.getIconType(), options.getNumButtons(), associated));
    showModal (std::move (box), std::move (onResult));
}

void OwnedModalWindows::showModal (std::unique_ptr<juce::Component> window, std::function<void (int result)> onResult)
{
    // Taken before the move below, which leaves window null.
    juce::Component::SafePointer<juce::Component> shown (window.get());
    windows.push_back (std::move (window));

    // Not deleted by the modal manager: this object deletes it, after its answer or when it closes it itself (the
    // manager then answers 0 to a window that is gone).
    shown->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [owner = juce::WeakReference<OwnedModalWindows> (this), shown,
                                 onResult = std::move (onResult)] (int result)
                                {
                                    // Either pointer turns null once its target is deleted, so a
                                    // late answer after closeAll or the destructor ends here.
                                    if (owner == nullptr || shown == nullptr)
                                        return;
                                    // Removed before the handler runs, so the handler may open
                                    // another window; the owner is not touched after it.
                                    owner->remove (shown.getComponent());
                                    if (onResult != nullptr)
                                        onResult (result);
                                }),
                            false);
}

void OwnedModalWindows::remove (const juce::Component* window)
{
    windows.erase (std::remove_if (windows.begin(), windows.end(), [window] (const auto& w) { return w.get() == window; }),
                   windows.end());
}
} // namespace vexo
