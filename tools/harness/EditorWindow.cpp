#include "tools/harness/EditorWindow.h"

namespace vexo::harness
{
EditorWindow::EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editorToShow) : editor (std::move (editorToShow))
{
    setOpaque (true);
    addAndMakeVisible (*editor);
    editor->addComponentListener (this);
    setBounds (editor->getLocalBounds());
    // No frame, no shadow: the window is the editor, so its screen area is the editor's picture.
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
}

EditorWindow::~EditorWindow()
{
    editor->removeComponentListener (this);
    // The editor goes first, while the native window it lives in still exists: a plug-in takes its own window
    // out of ours when its editor closes, and a parent destroyed first leaves it tearing down a window that is
    // already gone.
    editor.reset();
    removeFromDesktop();
}

void EditorWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        setSize (editor->getWidth(), editor->getHeight());
}
} // namespace vexo::harness
