#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace vexo
{
class ProcessorWrapper;

namespace audio
{
    class BaseAudioProcessor;
    class ProcessorUI;
} // namespace audio

/**
    The editor the host receives: it shows the processor's editor content at its full size, keeps the
    host window as large as the content, forwards the host's control questions, adapts to two hosts
    by their program name, and saves the UI settings when the host closes it.

    The size flows one way: the content resizes itself (grip or Width/Height setting), this editor
    follows, the host follows the editor. Message thread only.
*/
class ProcessorEditorWrapper : public juce::AudioProcessorEditor, public juce::ComponentListener
{
public:
    /** content must be a ProcessorUI built by wrapperToUse's processor; the editor owns it from here. */
    ProcessorEditorWrapper (juce::Component* content, ProcessorWrapper& wrapperToUse);
    /** hostExecutablePath picks the host adjustments; the form above uses the running program's path. */
    ProcessorEditorWrapper (juce::Component* content, ProcessorWrapper& wrapperToUse, const juce::String& hostExecutablePath);
    /** Saves the UI settings, then deletes the content, then lets go of the processor. */
    ~ProcessorEditorWrapper() override;

    audio::ProcessorUI& getProcessorUI() const noexcept { return *processorUI; }

    int getControlParameterIndex (juce::Component& component) override;
    void setControlHighlight (ParameterControlHighlightInfo info) override;

    /** The host's scale for the window (its display density); the editor's UI-scaling setting multiplies it. */
    void setScaleFactor (float newScale) override;

    /** The host's scale times the UI-scaling setting: the transform of this editor. */
    float getCombinedScale() const noexcept { return hostScale * uiScale; }

    void resized() override;
    void paint (juce::Graphics&) override {}
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    /** The executable's file name without its extension; a dot in a folder name is no extension. */
    static juce::String getHostName (const juce::String& executablePath);
    /** Hosts that scale plug-in windows by the display's resolution themselves expect the editor to. */
    static bool scalesByDisplayDensity (const juce::String& hostName);
    /** A host whose window cannot follow a plug-in that resizes itself. */
    static bool forbidsResizing (const juce::String& hostName);
    /** The main display's dots per inch over 96; nothing when no display is flagged main. */
    static std::optional<float> getDisplayScaleFactor (const juce::Array<juce::Displays::Display>& displays);

private:
    std::unique_ptr<audio::ProcessorUI> processorUI;
    std::shared_ptr<audio::BaseAudioProcessor> processor;
    ProcessorWrapper& wrapper;
    float hostScale = 1.0f;
    float uiScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorEditorWrapper)
};
} // namespace vexo
