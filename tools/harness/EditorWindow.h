#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vexo::harness
{
/** A plain top-level window on the desktop that shows one plug-in editor at its own size and follows it when it
    resizes itself, as a host's plug-in window does. Deleting the window deletes the editor, which is when a
    plug-in stores its editor settings. Message thread only. */
class EditorWindow : public juce::Component, private juce::ComponentListener
{
public:
    /** Takes ownership of editor and shows it at the top-left corner of the screen. */
    explicit EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editor);
    ~EditorWindow() override;

    juce::AudioProcessorEditor& getEditor() const noexcept { return *editor; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace vexo::harness
